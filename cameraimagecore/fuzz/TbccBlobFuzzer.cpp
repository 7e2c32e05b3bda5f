// Fuzz input: a "TBCC" blob, read twice: once with the input's length as its size, once with
// size 0 so that the blob's header gives its length within the input's length (the capacity). A
// blob that parses is interpolated and quantised; every failure is a CicSignal, and nothing may be
// read outside the input.
#include "color/cicTbccTableset.h"
#include "error/cicExceptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace camera_image_core;
    setLoggingCallback(&discardLog);
    // Copied so that the blob ends exactly where the input ends.
    const std::vector<uint8_t> blob(data, data + size);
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
    return 0;
}
