// Fuzz input: a white-balance text. The parser returns a code for every input; nothing may escape
// and nothing may be read outside the input.
#include "calibration/cicCameraCalibration.h"
#include "error/cicExceptions.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    camera_image_core::setLoggingCallback(&discardLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    camera_image_core::SystemCalibrationRecord record;
    const int code = camera_image_core::CameraCalibration::loadWhiteBalanceText(record, text.c_str());
    if (code == 0 && record.whiteBalanceTable.size() != record.records) {
        __builtin_trap();
    }
    return 0;
}
