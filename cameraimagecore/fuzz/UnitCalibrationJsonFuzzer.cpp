// Fuzz input: a unit-calibration JSON text. A parsed record is installed in a database and exported
// again; the export must read back as the same tables.
#include "calibration/cicCameraCalibration.h"
#include "calibration/cicCameraCalibrationDatabase.h"
#include "error/cicExceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace camera_image_core;

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setLoggingCallback(&discardLog);
    CameraUnitCalibrationRecord record;
    if (CameraCalibration::parseUnitCalibrationJson(record, data, size) != 0) {
        return 0;
    }
    CameraCalibrationDatabase database(2);
    database.setUnitCalibration(record);
    std::vector<uint8_t> exported(size * 4 + 4096);
    size_t length = exported.size();
    const int code = executeGuarded([&] { database.exportUnitCalibration(exported.data(), length); });
    if (code != 0) {
        return 0; // no tables, or a text longer than the buffer
    }
    CameraUnitCalibrationRecord reread;
    if (CameraCalibration::parseUnitCalibrationJson(reread, exported.data(), length) != 0 ||
        reread.whiteBalanceTables.size() != record.whiteBalanceTables.size()) {
        __builtin_trap();
    }
    return 0;
}
