// Fuzz input: byte 0 picks the output type (mod 12), byte 1 the part count (1 to 8), the rest is
// the frame. Every part is decoded when the output stays small.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "holva_dru.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t type = data[0] % 12;
    const uint32_t parts = 1 + data[1] % 8;
    // An exactly sized copy, so that any read past the frame is caught.
    const std::vector<uint8_t> frame(data + 2, data + size);
    holva_dru_decode_ctx* ctx = nullptr;
    const int32_t created = holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), type, parts);
    if ((created == HOLVA_DRU_OK || created == HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM) != (ctx != nullptr))
        __builtin_trap();
    if (ctx == nullptr)
        return 0;
    uint32_t width = 0;
    uint32_t height = 0;
    if (holva_dru_decode_image_size(ctx, &width, &height) != HOLVA_DRU_OK)
        __builtin_trap();
    const uint64_t outputSize = holva_dru_decode_sizeof_output_buffer(type, width, height);
    if (outputSize <= (uint64_t{16} << 20)) {
        std::vector<uint8_t> output(outputSize);
        for (uint32_t part = 0; part < parts; ++part) {
            const int32_t result = holva_dru_decode_do(ctx, output.data(), output.size(), part);
            if (result != HOLVA_DRU_OK && result != HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM)
                __builtin_trap();
        }
    }
    holva_dru_decode_destroy(ctx);
    return 0;
}
