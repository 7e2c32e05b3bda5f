// Fuzz input: a display calibration blob, read as it is and, so that mutations reach the level
// reader past the checksum, with its CRC made right. Each is handed to both viewfinder branches of
// the camera-internal core (which rebuild their tables from it) and read back. Every failure is a
// code of its own; nothing may be read outside the input. The core is made once: each input
// replaces the calibrations the previous one left.
#include "TolmTestCore.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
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

// The blob with the CRC of its first 923 bytes in its last four, when it has the one size read.
std::vector<uint8_t> withRightCrc(std::vector<uint8_t> blob)
{
    constexpr size_t kBlobSize = 927;
    constexpr size_t kCrcOffset = 923;
    if (blob.size() == kBlobSize) {
        writeU32(blob.data() + kCrcOffset, crc32(blob.data(), kCrcOffset));
    }
    return blob;
}

void readBlob(TestSupport::TolmTestCore& core, const std::vector<uint8_t>& blob)
{
    for (const MonitorBranch branch : {MonitorBranchEvfA, MonitorBranchEvfB}) {
        const int code = core.setDisplayCalibration(blob.data(), blob.size(), static_cast<int>(branch));
        if (code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType) {
            __builtin_trap();
        }
        core.getDisplayCalibration(static_cast<int>(branch));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setLoggingCallback(&discardLog);
    static TestSupport::TolmTestCore core;
    // Copied so that the blob ends exactly where the input ends.
    const std::vector<uint8_t> blob(data, data + size);
    readBlob(core, blob);
    readBlob(core, withRightCrc(blob));
    return 0;
}
