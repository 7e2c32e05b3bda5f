// Fuzz input: byte 0 picks the output type (mod 12), byte 1 the part count (1 to 8), the rest is
// the frame. Every part is decoded when the output stays small, on the portable path and, where the
// machine has it, on the AVX2 path; the two must give the same results and bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderPath.h"
#include "holva_dru.h"

namespace {

struct Decoded {
    std::vector<int32_t> results;
    std::vector<uint8_t> output;
};

Decoded decodeAllParts(const holva_dru_decode_ctx* ctx, uint64_t outputSize, uint32_t parts, dru::DecoderPath path)
{
    dru::selectDecoderPath(path);
    Decoded decoded{{}, std::vector<uint8_t>(outputSize, 0x5A)};
    for (uint32_t part = 0; part < parts; ++part) {
        const int32_t result = holva_dru_decode_do(ctx, decoded.output.data(), decoded.output.size(), part);
        if (result != HOLVA_DRU_OK && result != HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM)
            __builtin_trap();
        decoded.results.push_back(result);
    }
    return decoded;
}

} // namespace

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
        const Decoded portable = decodeAllParts(ctx, outputSize, parts, dru::DecoderPath::Portable);
        if (dru::avx2PathAvailable()) {
            const Decoded avx2 = decodeAllParts(ctx, outputSize, parts, dru::DecoderPath::Avx2);
            if (avx2.results != portable.results || avx2.output != portable.output)
                __builtin_trap();
        }
    }
    holva_dru_decode_destroy(ctx);
    return 0;
}
