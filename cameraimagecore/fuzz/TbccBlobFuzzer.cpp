// Fuzz input: a "TBCC" blob, read as it is and, so that mutations reach the table reader past the
// checksum, with the CRC of the payload its header declares made right. Each is read twice: once
// with the input's length as its size, once with size 0 so that the blob's header gives its length
// within the input's length (the capacity). A blob that parses is interpolated and quantised;
// every failure is a CicSignal, and nothing may be read outside the input.
#include "color/cicTbccTableset.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

// The blob with the CRC of the payload its header declares, when the blob holds that payload.
std::vector<uint8_t> withRightCrc(std::vector<uint8_t> blob)
{
    constexpr size_t kHeaderSize = camera_image_core::TbccTableset::kHeaderSize;
    if (blob.size() < kHeaderSize) {
        return blob;
    }
    uint32_t version = 0;
    uint32_t count = 0;
    camera_image_core::readU32(blob.data() + 8, &version);
    camera_image_core::readU32(blob.data() + 24, &count);
    const uint64_t entrySize = uint64_t{65} * 65 * 8 + 4 + (version > 1 ? 16 : 0);
    const uint64_t payload = count * entrySize;
    if (payload <= blob.size() - kHeaderSize) {
        camera_image_core::writeU32(blob.data() + 12,
                                    camera_image_core::crc32(blob.data() + kHeaderSize, static_cast<size_t>(payload)));
    }
    return blob;
}

void readBlob(const std::vector<uint8_t>& blob)
{
    using namespace camera_image_core;
    for (const size_t blobSize : {blob.size(), size_t{0}}) {
        TbccTableset tableset;
        const int code = executeGuarded([&] {
            tableset.loadBlob(blob.data(), blobSize, blob.size());
            std::vector<int32_t> first(TbccTableset::kHardwareTableSize);
            std::vector<int32_t> second(TbccTableset::kHardwareTableSize);
            for (double cct : {1000.0, 3000.0, 4400.0, 20000.0}) {
                tableset.setCct(cct);
                tableset.fillHardwareTables(4096, first.data(), second.data());
                int32_t luma[4];
                tableset.quantiseLumaCoefficients(1024.0f, 8, luma);
            }
        });
        if (code == ErrorCodeUnsupportedSizeOrType) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    camera_image_core::setLoggingCallback(&discardLog);
    // Copied so that the blob ends exactly where the input ends.
    const std::vector<uint8_t> blob(data, data + size);
    readBlob(blob);
    readBlob(withRightCrc(blob));
    return 0;
}
