// Fuzz input: an ND-filter correction dataset, read as it is and, so that mutations reach the
// message reader past the checksum, with its CRC and CRC flag made right. Each is handed to the
// calibration database of the camera type that keeps one, first before a unit calibration (the
// tests' table of two rows, which then applies it) and again after; table 1 is read and the
// calibration exported. Every failure is a CicSignal, nothing may be read outside the input, and
// an accepted dataset gives finite gains only.
#include "NdFilterTestDatasets.h"
#include "calibration/cicCameraCalibrationDatabase.h"
#include "datasets/cicDatasetHeader.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace camera_image_core;

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

bool escaped(int code)
{
    return code == ErrorCodeUnexpectedError || code == ErrorCodeUnsupportedSizeOrType;
}

// The dataset with the CRC of its payload in its header and the CRC flag set.
std::vector<uint8_t> withRightCrc(std::vector<uint8_t> blob)
{
    if (blob.size() >= DatasetHeader::kSize) {
        constexpr size_t kCrcOffset = 12;
        constexpr size_t kFlagsOffset = 20;
        writeU32(blob.data() + kCrcOffset,
                 crc32(blob.data() + DatasetHeader::kSize, blob.size() - DatasetHeader::kSize));
        blob[kFlagsOffset] |= DatasetHeader::kFlagCrcSet;
    }
    return blob;
}

void readDataset(const std::vector<uint8_t>& blob)
{
    CameraCalibrationDatabase database(11);
    database.loadSystemCalibration(11, true);
    const int early = executeGuarded([&] { database.setFilterCalibrationBlob(blob.data(), blob.size()); });
    const int install =
        executeGuarded([&] { database.setUnitCalibration(TestSupport::ndFilterTestUnitCalibration()); });
    const int late = executeGuarded([&] { database.setFilterCalibrationBlob(blob.data(), blob.size()); });
    const int read = executeGuarded([&] {
        database.selectConfiguration(1);
        if (late == ErrorCodeSuccess) {
            for (const WhiteBalanceRecord& row : database.getWhiteBalanceTable()) {
                if (!std::isfinite(row.rGain) || !std::isfinite(row.bGain) || !std::isfinite(row.slope)) {
                    __builtin_trap();
                }
            }
        }
        std::vector<uint8_t> exported(1 << 20);
        size_t length = exported.size();
        database.exportUnitCalibration(exported.data(), length);
    });
    for (const int code : {early, install, late, read}) {
        if (escaped(code)) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setLoggingCallback(&discardLog);
    // Copied so that the dataset ends exactly where the input ends.
    const std::vector<uint8_t> blob(data, data + size);
    readDataset(blob);
    readDataset(withRightCrc(blob));
    return 0;
}
