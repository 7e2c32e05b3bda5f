// Display calibration, imaging parameter data and the fixed tables of the third-generation core.
#include "quor3/cicQuor3ImageCore.h"

#include "auraCalc/cicAuraFilterT.h"
#include "encoding/cicByteView.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"
#include "quor3/cicRenoisePatch.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace camera_image_core {

namespace {

// The blob is 927 bytes: a seven-byte header, four luminance levels of 229 bytes from offset 7,
// and a little-endian CRC-32 in the last four bytes, since 7 + 4 × 229 = 923.
constexpr size_t kCalibrationBlobSize = 927;
constexpr size_t kCalibrationCrcOffset = 923;
constexpr uint16_t kMaxCalibrationVersion = 10;
constexpr uint8_t kCalibrationLevelCount = 4;
constexpr uint64_t kCalibrationLevelsOffset = 7;
// Within a level, the luminance is a u32 at 0 and the nine f32 matrix entries run from offset 4 to
// 40. Then come points of 9 bytes each, and 40 + 21 × 9 = 229 fills the level.
constexpr uint64_t kCalibrationLevelSize = 229;
constexpr uint64_t kCalibrationMatrixOffset = 4;
constexpr uint64_t kCalibrationPointsOffset = 40;
constexpr uint64_t kCalibrationPointSize = 9;

// Only this node id has a renoise patch, and getRenoisePatch rejects every other id.
constexpr unsigned kRenoisePatchNode = 29;

// Dataset kinds: the type in the low, the subtype in the high 16 bits.
constexpr uint32_t kDatasetTypeNoise = 16;
constexpr uint32_t kDatasetSubtypeSarn = 16;
constexpr uint32_t kDatasetSubtypeNoise4dLut = 32;
constexpr uint32_t kDatasetTypeFilterbanks = 32;
constexpr uint32_t kDatasetTypeQuorcore = 64;

// The nodes marked changed after a dataset of the matching kind loads; each array's order is the
// order of the markNodeChanged calls.
constexpr unsigned kSarnNodes[] = {20, 21};
constexpr unsigned kNoise4dLutNodes[] = {27, 30, 28, 31};
constexpr unsigned kFilterbankNodes[] = {32, 33};
constexpr unsigned kQuorcoreNodes[] = {51, 47, 50, 45, 46, 48, 49};

// One luminance level of the blob: level, row-major float matrix, 21 points of (input, output)
// for red, green and blue.
void readCalibrationLevel(const ByteView& level, DisplayCalibrationLevel& out)
{
    out.luminance = static_cast<int32_t>(level.u32(0));
    for (uint64_t i = 0; i < 9; ++i) {
        out.matrix[i] = static_cast<double>(level.f32(kCalibrationMatrixOffset + 4 * i));
    }
    for (uint64_t p = 0; p < DisplayCalibrationLevel::kPointCapacity; ++p) {
        // Each point packs a u16 input and a u8 output per channel: red at bytes 0 and 2, green at
        // 3 and 5, blue at 6 and 8.
        const ByteView point = level.sub(kCalibrationPointsOffset + p * kCalibrationPointSize, kCalibrationPointSize);
        out.redInput[p] = point.u16(0);
        out.redOutput[p] = point.u8(2);
        out.greenInput[p] = point.u16(3);
        out.greenOutput[p] = point.u8(5);
        out.blueInput[p] = point.u16(6);
        out.blueOutput[p] = point.u8(8);
    }
}

} // namespace

int Quor3ImageCore::setDisplayCalibration(const uint8_t* data, size_t size, int monitorId)
{
    return executeGuarded([&] {
        // The exact size is checked before the ByteView is built, so every fixed offset read below
        // lies inside the buffer.
        if (data == nullptr || size != kCalibrationBlobSize) {
            std::printf("Illegal size of buffer in setDisplayCalibration\n");
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of buffer!");
        }
        const ByteView blob(data, size, ByteOrder::Little, "Illegal size of buffer!");
        // The CRC covers bytes 0 to 922 and is checked before any header field is relied on.
        if (crc32(data, kCalibrationCrcOffset) != blob.u32(kCalibrationCrcOffset)) {
            throw CicSignal(ErrorCodeCrcMismatch, CIC_LOCATION, "The CRC value does not match!");
        }
        // Bytes 0 and 1 repeat the blob size, so they must read 927.
        if (blob.u16(0) != size) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of buffer!");
        }
        const uint16_t version = blob.u16(2);
        // Versions 0 through 10 are accepted.
        if (version > kMaxCalibrationVersion) {
            throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION, "Unknown display calibration version!");
        }
        const uint16_t id = blob.u16(4);
        // Byte 6 holds the level count, which must be 4.
        if (blob.u8(6) != kCalibrationLevelCount) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal number of luminance levels");
        }
        DisplayCalibrationLevel levels[DisplayCalibrationV3::kLevelCount];
        // Level i is read from its own 229-byte slice starting at 7 + 229 × i, so level 3 starts
        // at 694.
        for (uint64_t i = 0; i < DisplayCalibrationV3::kLevelCount; ++i) {
            readCalibrationLevel(blob.sub(kCalibrationLevelsOffset + i * kCalibrationLevelSize, kCalibrationLevelSize),
                                 levels[i]);
        }
        // The header version is stored on this local calibration before it is passed by pointer to
        // do_setDisplayCalibration.
        DisplayCalibrationV3 calibration(id, levels);
        calibration.version = version;
        do_setDisplayCalibration(&calibration, monitorId);
    });
}

int Quor3ImageCore::setDisplayCalibration(const DisplayCalibration* calibration, int monitorId)
{
    // The already decoded calibration goes straight to do_setDisplayCalibration; only the byte
    // overload validates its input.
    return executeGuarded([&] { do_setDisplayCalibration(calibration, monitorId); });
}

const DisplayCalibration* Quor3ImageCore::getDisplayCalibration(int monitorId)
{
    // Any failure is logged and turned into nullptr, since a pointer result has no room for an
    // error code.
    try {
        return do_getDisplayCalibration(monitorId);
    } catch (const CicSignal& signal) {
        logSignal(signal);
    } catch (const std::exception& error) {
        logError(CIC_LOCATION, "unexpected error from standard library: %s", error.what());
    } catch (...) {
        logError(CIC_LOCATION, "unknown error");
    }
    return nullptr;
}

int Quor3ImageCore::loadImagingParameterData(const uint8_t* data, size_t size)
{
    return executeGuarded([&] {
        const uint32_t kind = m_datasetHandler.loadDataset(data, size);
        // The low 16 bits give the type and the high 16 bits the subtype. For example, kind
        // 2097168 splits into type 16 and subtype 32, the noise 4D LUT, which marks nodes 27, 30,
        // 28 and 31. A kind matching no branch marks no node.
        const uint32_t type = kind % 65536;
        const uint32_t subtype = kind / 65536;
        const auto mark = [this](const auto& nodes) {
            for (const unsigned node : nodes) {
                markNodeChanged(node);
            }
        };
        if (type == kDatasetTypeNoise && subtype == kDatasetSubtypeSarn) {
            mark(kSarnNodes);
        } else if (type == kDatasetTypeNoise && subtype == kDatasetSubtypeNoise4dLut) {
            mark(kNoise4dLutNodes);
        } else if (type == kDatasetTypeFilterbanks) {
            mark(kFilterbankNodes);
        } else if (type == kDatasetTypeQuorcore) {
            // The quorcore handler is pointed at the dataset held by m_datasetHandler before the
            // quorcore nodes are marked changed.
            m_quorcoreHandler.setDataset(&m_datasetHandler.getQuorcoreDataset());
            mark(kQuorcoreNodes);
        }
    });
}

int Quor3ImageCore::getRenoisePatch(unsigned nodeId, float* out, int& count) const
{
    // Returns its code directly, without the guard. out must have room for 1024 values, because
    // the copy writes the whole patch.
    if (nodeId != kRenoisePatchNode) {
        return ErrorCodeUnknownId;
    }
    const auto patch = renoisePatchFloat();
    std::copy(patch.begin(), patch.end(), out);
    // On success, count is always 1024.
    count = static_cast<int>(patch.size());
    return ErrorCodeSuccess;
}

int Quor3ImageCore::getRenoisePatch(unsigned nodeId, int32_t* out, int& count) const
{
    if (nodeId != kRenoisePatchNode) {
        return ErrorCodeUnknownId;
    }
    const auto patch = renoisePatchInt();
    std::copy(patch.begin(), patch.end(), out);
    count = static_cast<int>(patch.size());
    return ErrorCodeSuccess;
}

int Quor3ImageCore::getUnityKernel(std::vector<int>& kernel, int nTaps, int bits) const
{
    return executeGuarded([&] {
        if (nTaps <= 0) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "nTaps shall be at least 1");
        }
        std::vector<double> taps(static_cast<size_t>(nTaps), 0.0);
        // The single 1.0 sits at the centre tap, or at the left of the two middle taps for an even
        // count: nTaps 5 puts it at index 2, and nTaps 4 at index 1.
        taps[static_cast<size_t>((nTaps - 1) / 2)] = 1.0;
        // bits is passed as both of the quantizer's bit arguments.
        kernel = quantizeFilterCoefficients(taps, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits));
    });
}

} // namespace camera_image_core
