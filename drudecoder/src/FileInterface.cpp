// The exported container entry points: recognise a container file, size and write its uncoded copy.
#include <memory>

#include "ContainerContext.h"
#include "ContainerLayout.h"
#include "ContainerParser.h"
#include "ContainerWriter.h"
#include "EntryGuard.h"
#include "ErrorDetail.h"
#include "ImageTypes.h"
#include "holva_dru.h"

extern "C" {

holva_dru_error holva_dru_file_decode_ctx_new_from_encoded_file(holva_dru_file_decode_ctx** ctx, const uint8_t* file,
                                                                uint64_t file_size, uint32_t parts,
                                                                bool accept_corrupted)
{
    // A null `ctx` cannot be reported through, so it is refused before anything is written.
    if (ctx == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    *ctx = nullptr;
    // `*ctx` has already been cleared, so every failure from here on leaves the caller holding
    // null.
    if (file == nullptr || parts == 0)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    return dru::guarded([&]() -> int32_t {
        auto container = std::make_unique<holva_dru_file_decode_ctx>();
        // On a failure, `container` is destroyed when the lambda returns, so nothing leaks.
        if (const int32_t result = dru::recogniseContainer(file, file_size, *container); result != HOLVA_DRU_OK)
            return result;
        // When the container has a sub-header, its fixed-size bytes come before the coded frame
        // and are skipped.
        const uint64_t skip = container->hasSubHeader ? dru::SubHeader::kSize : 0;
        holva_dru_decode_ctx* inner = nullptr;
        const int32_t result = holva_dru_decode_ctx_new(&inner, container->image + skip, container->imageSize - skip,
                                                        container->outputType, parts);
        // The inner context goes to the container before the result is judged. It is then released
        // together with the container on every failure path.
        container->inner.reset(inner);
        // By default a damaged frame is a failure. With `accept_corrupted` set, the context is
        // still handed out, together with the corrupted-bitstream code.
        if (result == HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM && !accept_corrupted)
            return result;
        if (result != HOLVA_DRU_OK && result != HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM)
            return result;
        // The image dimensions are cached in the container, so
        // `holva_dru_file_decode_sizeof_output_vendor_file` can compute sizes from these two
        // fields alone.
        holva_dru_decode_image_size(inner, &container->width, &container->height);
        *ctx = container.release();
        return result;
    });
}

uint64_t holva_dru_file_decode_sizeof_output_vendor_file(const holva_dru_file_decode_ctx* ctx)
{
    // Zero means that there is no usable size. The execute entry point turns that zero into an
    // internal error.
    if (ctx == nullptr || ctx->width == 0 || ctx->height == 0)
        return 0;
    // The uncoded file is laid out as header bytes, then the image bytes of the output type, then
    // the trailer bytes.
    return dru::outputSize(ctx->outputType, ctx->width, ctx->height) + ctx->headerSize + ctx->trailerSize;
}

holva_dru_error holva_dru_file_decode_execute_vendor_file(const holva_dru_file_decode_ctx* ctx, uint8_t* output,
                                                          uint64_t output_size, uint32_t part)
{
    if (ctx == nullptr || output == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    return dru::guarded([&]() -> int32_t {
        const uint64_t total = holva_dru_file_decode_sizeof_output_vendor_file(ctx);
        if (total == 0)
            return HOLVA_DRU_ERROR_INTERNAL;
        // The whole file has to fit even when this call decodes a part other than 0. Because
        // `total` is at most `output_size`, the subtraction below cannot wrap.
        if (total > output_size)
            return dru::fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, dru::ContainerInterfaceDetail::OutputTooSmall);
        // Only the call for part 0 writes the container's own bytes. Every part, part 0 included,
        // decodes its share of the image rows into the image area.
        if (part == 0) {
            const uint64_t imageBytes = dru::outputSize(ctx->outputType, ctx->width, ctx->height);
            if (imageBytes == 0)
                return HOLVA_DRU_ERROR_INTERNAL;
            if (const int32_t result = dru::writeContainerFrame(*ctx, imageBytes, output, output_size);
                result != HOLVA_DRU_OK)
                return result;
        }
        // The image area starts right after the header and ends before the trailer. The inner
        // decoder therefore never writes into either of them.
        return holva_dru_decode_do(ctx->inner.get(), output + ctx->headerSize,
                                   output_size - ctx->headerSize - ctx->trailerSize, part);
    });
}

void holva_dru_file_decode_destroy(holva_dru_file_decode_ctx* ctx)
{
    // The container owns its inner context, so deleting the container frees both.
    delete ctx;
}

} // extern "C"
