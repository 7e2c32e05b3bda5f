// Fuzz input: byte 0 picks the part count (1 to 4, low bits) and the accept-corrupted flag (bit
// 7), the rest is the file. The uncoded file is written whenever it stays small.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "holva_dru.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t parts = 1 + data[0] % 4;
    const bool acceptCorrupted = (data[0] & 0x80) != 0;
    // An exactly sized copy, so that any read past the file is caught.
    const std::vector<uint8_t> file(data + 1, data + size);
    holva_dru_file_decode_ctx* ctx = nullptr;
    const int32_t created =
        holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), parts, acceptCorrupted);
    const bool delivered =
        created == HOLVA_DRU_OK || (created == HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM && acceptCorrupted);
    if (delivered != (ctx != nullptr))
        __builtin_trap();
    if (ctx == nullptr)
        return 0;
    const uint64_t outputSize = holva_dru_file_decode_sizeof_output_vendor_file(ctx);
    if (outputSize == 0)
        __builtin_trap();
    if (outputSize <= (uint64_t{16} << 20)) {
        std::vector<uint8_t> output(outputSize);
        for (uint32_t part = 0; part < parts; ++part) {
            const int32_t result = holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size(), part);
            if (result != HOLVA_DRU_OK && result != HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM)
                __builtin_trap();
        }
    }
    holva_dru_file_decode_destroy(ctx);
    return 0;
}
