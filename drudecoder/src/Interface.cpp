// The exported holva_dru_* entry points of the frame decoder: argument checks, exception
// translation and the small queries.
#include <memory>

#include "CpuDecoder.h"
#include "DecodeContext.h"
#include "EntryGuard.h"
#include "ErrorDetail.h"
#include "FrameParser.h"
#include "ImageTypes.h"
#include "holva_dru.h"

namespace {

constexpr uint32_t kLibraryVersion = 0x00050200;
constexpr uint32_t kFeatureFlags = 0;

} // namespace

extern "C" {

uint32_t holva_dru_get_version(void)
{
    return kLibraryVersion;
}

uint32_t holva_dru_get_feature_flags(void)
{
    return kFeatureFlags;
}

// Returns static strings that the caller must not free. Codes without a case,
// HOLVA_DRU_ERROR_INTERNAL among them, give "Unknown error".
const char* holva_dru_strerror(holva_dru_error code)
{
    switch (code) {
    case HOLVA_DRU_OK:
        return "Success";
    case HOLVA_DRU_ERROR_NOT_DRU:
        return "File is not Holva DRU";
    case HOLVA_DRU_ERROR_VERSION_TOO_HIGH:
        return "Holva DRU bitstream version is too high";
    case HOLVA_DRU_ERROR_INVALID_BITSTREAM:
        return "Holva DRU bitstream is invalid";
    case HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM:
        return "Holva DRU bitstream is corrupted";
    case HOLVA_DRU_ERROR_VERSION_TOO_LOW:
        return "Holva DRU bitstream version is too low";
    case HOLVA_DRU_ERROR_INVALID_ARGUMENTS:
        return "Invalid arguments";
    case HOLVA_DRU_ERROR_BUFFER_TOO_SMALL:
        return "Provided buffer is too small";
    case HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED:
        return "Provided file is not supported by this version of the Holva DRU SDK";
    case HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD:
        return "Headers of the provided file could not be understood by Holva DRU SDK";
    case HOLVA_DRU_ERROR_OUT_OF_MEMORY:
        return "Out of memory";
    case HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID:
        return "CUDA device is invalid";
    case HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID:
        return "CUDA parameter buffer is invalid";
    case HOLVA_DRU_ERROR_METAL_DEVICE_INVALID:
        return "Metal device is invalid";
    case HOLVA_DRU_ERROR_METAL_GPU_NOT_SUPPORTED:
        return "Metal GPU is not supported";
    default:
        return "Unknown error";
    }
}

uint64_t holva_dru_error_detail_code(void)
{
    return dru::errorDetail();
}

uint32_t holva_dru_native_image_type_to_16bit(holva_dru_image_type type)
{
    // The range check is needed here because imageTypeInfo indexes its table without one.
    return type < dru::kImageTypeCount ? dru::imageTypeInfo(type).counterpart16 : 0xFFFFFFFFu;
}

uint64_t holva_dru_decode_sizeof_output_buffer(holva_dru_image_type type, uint32_t width, uint32_t height)
{
    // Width and height are widened to 64 bits before the multiply. For example, type 8 at 4000 x
    // 3000 gives 12000000 bytes and type 0 gives (144000000 + 7) / 8 = 18000000.
    return dru::outputSize(type, width, height);
}

holva_dru_error holva_dru_decode_ctx_new(holva_dru_decode_ctx** ctx, const uint8_t* frame, uint64_t frame_size,
                                         holva_dru_image_type type, uint32_t parts)
{
    // A null ctx is the only failure that leaves *ctx untouched. Every later path starts from
    // nullptr, so the caller never sees a stale pointer.
    if (ctx == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    *ctx = nullptr;
    if (parts == 0 || type >= dru::kImageTypeCount || frame == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    return dru::guarded([&] {
        std::unique_ptr<holva_dru_decode_ctx> parsed;
        // *ctx receives whatever parseFrame left in parsed even when result is not OK, so the
        // caller must destroy any non-null context. If parseFrame throws, the release never runs,
        // *ctx stays nullptr and the unique_ptr frees the partial context.
        const holva_dru_error result = dru::parseFrame(frame, frame_size, type, parts, parsed);
        *ctx = parsed.release();
        return result;
    });
}

holva_dru_error holva_dru_decode_image_size(const holva_dru_decode_ctx* ctx, uint32_t* width, uint32_t* height)
{
    // A context without planes is rejected here, and holva_dru_decode_do relies on this before
    // indexing planes[0].
    if (ctx == nullptr || width == nullptr || height == nullptr || ctx->planes.empty())
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    // Plane extents are below 2^31, so the doubled sizes fit in 32 bits.
    *width = 2 * ctx->planes[0].width;
    *height = 2 * ctx->planes[0].height;
    return HOLVA_DRU_OK;
}

holva_dru_error holva_dru_decode_do(const holva_dru_decode_ctx* ctx, uint8_t* output, uint64_t output_size,
                                    uint32_t part)
{
    if (ctx == nullptr || output == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    uint32_t width = 0;
    uint32_t height = 0;
    if (const holva_dru_error result = holva_dru_decode_image_size(ctx, &width, &height); result != HOLVA_DRU_OK)
        return result;
    // 0 means either the context holds an out-of-range type or a plane has zero extent.
    const uint64_t required = dru::outputSize(ctx->outputType, width, height);
    if (required == 0)
        return HOLVA_DRU_ERROR_INTERNAL;
    // The buffer size is checked before the part index, so an undersized buffer reports
    // BUFFER_TOO_SMALL even when the part index is also invalid.
    if (output_size < required)
        return dru::fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, dru::DecoderDetail::OutputTooSmall);
    if (part >= ctx->parts)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    if (!dru::isConsistent(*ctx))
        return HOLVA_DRU_ERROR_INTERNAL;
    return dru::guarded([&] { return dru::decodePart(*ctx, output, part); });
}

void holva_dru_decode_destroy(holva_dru_decode_ctx* ctx)
{
    // Deleting nullptr does nothing, so a failed holva_dru_decode_ctx_new result may be passed
    // here.
    delete ctx;
}

} // extern "C"
