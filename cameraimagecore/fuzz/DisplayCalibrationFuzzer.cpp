// Fuzz input: a display calibration blob, handed to both viewfinder branches of the
// camera-internal core (which rebuild their tables from it) and read back. Every failure is a
// code of its own; nothing may be read outside the input. The core is made once: each input
// replaces the calibrations the previous one left.
#include "TolmTestCore.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmMonitorBranch.h"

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
    static TestSupport::TolmTestCore core;
    // Copied so that the blob ends exactly where the input ends.
    const std::vector<uint8_t> blob(data, data + size);
    for (const MonitorBranch branch : {MonitorBranchEvfA, MonitorBranchEvfB}) {
        const int code = core.setDisplayCalibration(blob.data(), blob.size(), static_cast<int>(branch));
        if (code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType) {
            __builtin_trap();
        }
        core.getDisplayCalibration(static_cast<int>(branch));
    }
    return 0;
}
