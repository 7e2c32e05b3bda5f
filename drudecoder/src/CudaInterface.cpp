// The exported CUDA entry points: the host checks, the row offsets in the mapped parameter buffer,
// the launch of the device decoder and the synchronous mode.
#include <cuda_runtime.h>

#include <cstdint>

#include "DecodeContext.h"
#include "DecodeKernel.h"
#include "ErrorDetail.h"
#include "ImageTypes.h"
#include "holva_dru.h"

namespace {

using Detail = dru::CudaEntryDetail;
using dru::fail;

// A failed runtime call, reported by its code and detail. The runtime also keeps the error as the
// thread's last error; it is taken off the thread, so that the caller's next launch does not meet it.
int32_t runtimeFailure(int32_t code, Detail detail)
{
    cudaGetLastError();
    return fail(code, detail);
}

bool isAligned4(const void* p)
{
    return reinterpret_cast<uintptr_t>(p) % 4 == 0;
}

// The device packers store whole 32-bit words (16-bit units for output type 2) at the row starts;
// plane widths that leave a row without a whole number of such units cannot be stored.
bool deviceStoresWidth(uint32_t type, uint32_t planeWidth)
{
    switch (type) {
    case HOLVA_DRU_IMAGE_PACKED12:
    case HOLVA_DRU_IMAGE_PACKED12_LE:
    case HOLVA_DRU_IMAGE_PACKED12_BE:
        return planeWidth % 4 == 0;
    case HOLVA_DRU_IMAGE_PACKED13_LE:
    case HOLVA_DRU_IMAGE_PACKED10:
        return planeWidth % 8 == 0;
    default:
        return true;
    }
}

// One entry per plane row, plane by plane: the offset of the row's first payload byte in the
// frame, 0 for a missing row.
void writeRowEntries(const holva_dru_decode_ctx& ctx, uint32_t* entries)
{
    const uint32_t height = ctx.planes[0].height;
    for (uint32_t p = 0; p < ctx.planes.size(); ++p)
        for (uint32_t k = 0; k < height; ++k)
            entries[uint64_t{p} * height + k] = static_cast<uint32_t>(ctx.planes[p].rows[k].start);
}

int32_t decodeOnDevice(const holva_dru_decode_ctx* ctx, int32_t device, cudaStream_t stream, void* parameterBuffer,
                       uint64_t parameterBufferSize, const void* deviceInput, uint64_t deviceInputSize,
                       void* deviceOutput, uint64_t deviceOutputSize, bool synchronous)
{
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess)
        return runtimeFailure(HOLVA_DRU_ERROR_INTERNAL, Detail::DeviceCount);
    if (device < 0 || device >= count)
        return fail(HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID, Detail::DeviceIndex);
    if (cudaSetDevice(device) != cudaSuccess)
        return runtimeFailure(HOLVA_DRU_ERROR_CUDA_DEVICE_INVALID, Detail::SetDevice);
    if (stream == nullptr || parameterBuffer == nullptr || deviceInput == nullptr || deviceOutput == nullptr)
        return HOLVA_DRU_ERROR_INVALID_ARGUMENTS;
    uint32_t width = 0;
    uint32_t height = 0;
    if (const int32_t result = holva_dru_decode_image_size(ctx, &width, &height); result != HOLVA_DRU_OK)
        return result;

    const uint64_t parameterSize = holva_dru_decode_cuda_sizeof_parameter_buffer(ctx);
    if (parameterSize == 0)
        return fail(HOLVA_DRU_ERROR_INTERNAL, Detail::ParameterSizeZero);
    if (parameterSize > parameterBufferSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::ParameterBufferTooSmall);
    if (!isAligned4(parameterBuffer))
        return fail(HOLVA_DRU_ERROR_INVALID_ARGUMENTS, Detail::ParameterBufferAlignment);
    unsigned int flags = 0;
    if (cudaHostGetFlags(&flags, parameterBuffer) != cudaSuccess)
        return runtimeFailure(HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID, Detail::ParameterBufferNotPinned);
    if ((flags & cudaHostAllocMapped) == 0)
        return fail(HOLVA_DRU_ERROR_CUDA_PARAMETER_BUFFER_INVALID, Detail::ParameterBufferNotMapped);
    // The entries are 32-bit offsets, and the row tables are walked only in a sound context.
    if (ctx->streamSize > UINT32_MAX)
        return HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED;
    if (!dru::isConsistent(*ctx))
        return HOLVA_DRU_ERROR_INTERNAL;
    writeRowEntries(*ctx, static_cast<uint32_t*>(parameterBuffer));

    if (ctx->streamSize == 0)
        return fail(HOLVA_DRU_ERROR_INTERNAL, Detail::FrameEmpty);
    if (ctx->streamSize > deviceInputSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::InputTooSmall);
    const uint64_t outputSize = dru::outputSize(ctx->outputType, width, height);
    if (outputSize == 0)
        return fail(HOLVA_DRU_ERROR_INTERNAL, Detail::OutputSizeZero);
    if (outputSize > deviceOutputSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::OutputTooSmall);
    if (!isAligned4(deviceOutput))
        return fail(HOLVA_DRU_ERROR_INVALID_ARGUMENTS, Detail::OutputAlignment);
    if (!deviceStoresWidth(ctx->outputType, ctx->planes[0].width))
        return HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED;

    void* entries = nullptr;
    if (cudaHostGetDevicePointer(&entries, parameterBuffer, 0) != cudaSuccess)
        return runtimeFailure(HOLVA_DRU_ERROR_INTERNAL, Detail::ParameterDevicePointer);

    const dru::DeviceDecodeJob job{ctx->profile == dru::kProfileHvs0,
                                   ctx->planes[0].bits,
                                   width / 2,
                                   height / 2,
                                   ctx->outputType,
                                   static_cast<const uint32_t*>(entries),
                                   static_cast<const uint8_t*>(deviceInput),
                                   ctx->streamSize,
                                   static_cast<uint8_t*>(deviceOutput)};
    const int32_t launched = dru::startDecodeKernel(device, stream, job);
    if (launched != HOLVA_DRU_OK) {
        // The launch result is the report: whatever the wait meets is taken off the thread too.
        if (synchronous)
            cudaStreamSynchronize(stream);
        cudaGetLastError();
        return launched;
    }
    if (!synchronous)
        return HOLVA_DRU_OK;
    const cudaError_t synchronized = cudaStreamSynchronize(stream);
    const cudaError_t pending = cudaGetLastError();
    if (synchronized != cudaSuccess || pending != cudaSuccess)
        return fail(HOLVA_DRU_ERROR_INTERNAL, Detail::Synchronize);
    return HOLVA_DRU_OK;
}

} // namespace

extern "C" {

uint64_t holva_dru_decode_cuda_sizeof_parameter_buffer(const holva_dru_decode_ctx* ctx)
{
    if (ctx == nullptr || ctx->planes.empty())
        return 0;
    return uint64_t{ctx->planes.size()} * ctx->planes[0].height * 4;
}

uint64_t holva_dru_decode_cuda_recommended_sizeof_input_buffer(const holva_dru_decode_ctx* ctx)
{
    if (ctx == nullptr || ctx->planes.empty())
        return 0;
    const dru::DruPlane& plane = ctx->planes[0];
    if (plane.width == 0 || plane.height == 0 || plane.bits == 0)
        return 0;
    // A frame whose every group is raw: chunk headers of the four planes and, per group, the mode
    // byte and two lists of `bits` bytes. Formed in 64 bits, which cannot overflow here.
    const uint64_t groups = (uint64_t{plane.width} + 15) / 16;
    return dru::kFirstChunkOffset + 32 * uint64_t{plane.height} +
           4 * uint64_t{plane.height} * groups * (2 * uint64_t{plane.bits} + 1);
}

holva_dru_error holva_dru_decode_cuda_do(const holva_dru_decode_ctx* ctx, int32_t device, struct CUstream_st* stream,
                                         void* parameter_buffer, uint64_t parameter_buffer_size,
                                         const void* device_input, uint64_t device_input_size, void* device_output,
                                         uint64_t device_output_size, bool synchronous)
{
    try {
        return decodeOnDevice(ctx, device, stream, parameter_buffer, parameter_buffer_size, device_input,
                              device_input_size, device_output, device_output_size, synchronous);
    } catch (...) {
        return HOLVA_DRU_ERROR_INTERNAL;
    }
}

} // extern "C"
