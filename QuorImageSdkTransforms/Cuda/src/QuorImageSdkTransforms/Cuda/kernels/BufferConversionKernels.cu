#include "QuorImageSdkTransforms/Cuda/kernels/BufferConversionKernels.h"

#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "gpu_portable.h"

#include <type_traits>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {

namespace {

constexpr uint32_t kBlockWidth = 64;

// The kernels keep the names under which the module's device code is known.

template <typename T>
__device__ T* rowAt(T* base, uint32_t y, uint32_t pitch)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + pitchedRowOffset(y, pitch));
}

__device__ unsigned short quantise(float value, float scale)
{
    return static_cast<unsigned short>(__float2uint_rz(fminf(fmaxf(value * scale + 0.5f, 0.0f), 65535.0f)));
}

// A component limited to [lower, upper] (a NaN is left as it is) and then coded.
__device__ unsigned short limitedCode(float value, float lower, float upper, float scale)
{
    if (value < lower) {
        value = lower;
    } else if (value > upper) {
        value = upper;
    }
    return static_cast<unsigned short>(__float2uint_rz(value * scale + 0.5f));
}

__device__ void writeAlphaYcbcr(unsigned short* out, float r, float g, float b, float scale, const ConversionMatrix& m,
                                const ConversionVector& o, const ConversionVector& lower, const ConversionVector& upper)
{
    const float y = m.m[0] * r + m.m[1] * g + m.m[2] * b + o.v[0];
    const float cb = m.m[3] * r + m.m[4] * g + m.m[5] * b + o.v[1];
    const float cr = m.m[6] * r + m.m[7] * g + m.m[8] * b + o.v[2];
    out[0] = static_cast<unsigned short>(__float2uint_rz(scale));
    out[1] = limitedCode(y, lower.v[0], upper.v[0], scale);
    out[2] = limitedCode(cb, lower.v[1], upper.v[1], scale);
    out[3] = limitedCode(cr, lower.v[2], upper.v[2], scale);
}

// R, G, B of the A, Y, Cb, Cr codes at in.
__device__ void writeRgb(float* out, const unsigned short* in, float scale, const ConversionMatrix& m,
                         const ConversionVector& o)
{
    const float y = static_cast<float>(in[1]) + o.v[0];
    const float cb = static_cast<float>(in[2]) + o.v[1];
    const float cr = static_cast<float>(in[3]) + o.v[2];
    out[0] = (m.m[0] * y + m.m[1] * cb + m.m[2] * cr) / scale;
    out[1] = (m.m[3] * y + m.m[4] * cb + m.m[5] * cr) / scale;
    out[2] = (m.m[6] * y + m.m[7] * cb + m.m[8] * cr) / scale;
}

__device__ bool workItem(uint32_t width, uint32_t height, uint32_t& x, uint32_t& y)
{
    x = blockIdx.x * blockDim.x + threadIdx.x;
    y = blockIdx.y * blockDim.y + threadIdx.y;
    return x < width && y < height;
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionMono_kernel(const float* input, unsigned short* output, uint32_t inputPitch,
                                                 uint32_t outputPitch, uint32_t width, uint32_t height, float scale)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        rowAt(output, y, outputPitch)[x] = quantise(rowAt(input, y, inputPitch)[x], scale);
    }
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionInsertAlpha_kernel(const float* input, unsigned short* output, uint32_t inputPitch,
                                                        uint32_t outputPitch, uint32_t width, uint32_t height,
                                                        float scale)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        const float* in = rowAt(input, y, inputPitch) + uint64_t{3} * x;
        unsigned short* out = rowAt(output, y, outputPitch) + uint64_t{4} * x;
        out[0] = quantise(in[0], scale);
        out[1] = quantise(in[1], scale);
        out[2] = quantise(in[2], scale);
        out[3] = static_cast<unsigned short>(__float2uint_rz(scale));
    }
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionInsertAlphaYCC_kernel(const float* input, unsigned short* output,
                                                           uint32_t inputPitch, uint32_t outputPitch, uint32_t width,
                                                           uint32_t height, float scale, ConversionMatrix rgbToYcbcr,
                                                           ConversionVector offsets, ConversionVector lower,
                                                           ConversionVector upper)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        const float* in = rowAt(input, y, inputPitch) + uint64_t{3} * x;
        writeAlphaYcbcr(rowAt(output, y, outputPitch) + uint64_t{4} * x, in[0], in[1], in[2], scale, rgbToYcbcr,
                        offsets, lower, upper);
    }
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionInsertAlphaMonoYCC_kernel(const float* input, unsigned short* output,
                                                               uint32_t inputPitch, uint32_t outputPitch,
                                                               uint32_t width, uint32_t height, float scale,
                                                               ConversionMatrix rgbToYcbcr, ConversionVector offsets,
                                                               ConversionVector lower, ConversionVector upper)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        const float luma = rowAt(input, y, inputPitch)[x];
        writeAlphaYcbcr(rowAt(output, y, outputPitch) + uint64_t{4} * x, luma, luma, luma, scale, rgbToYcbcr, offsets,
                        lower, upper);
    }
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionAYCC2RGB_kernel(const unsigned short* input, float* output, uint32_t inputPitch,
                                                     uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                                     ConversionMatrix ycbcrToRgb, ConversionVector offsets)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        writeRgb(rowAt(output, y, outputPitch) + uint64_t{3} * x, rowAt(input, y, inputPitch) + uint64_t{4} * x, scale,
                 ycbcrToRgb, offsets);
    }
}

// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void applyBufferConversionAYCC2RGBA_kernel(const unsigned short* input, float* output, uint32_t inputPitch,
                                                      uint32_t outputPitch, uint32_t width, uint32_t height,
                                                      float scale, ConversionMatrix ycbcrToRgb,
                                                      ConversionVector offsets)
{
    uint32_t x, y;
    if (workItem(width, height, x, y)) {
        const unsigned short* in = rowAt(input, y, inputPitch) + uint64_t{4} * x;
        float* out = rowAt(output, y, outputPitch) + uint64_t{4} * x;
        writeRgb(out, in, scale, ycbcrToRgb, offsets);
        out[3] = static_cast<float>(in[0]) / scale;
    }
}

dim3 gridFor(uint32_t width, uint32_t height)
{
    return dim3(width / kBlockWidth + (width % kBlockWidth != 0 ? 1 : 0), height, 1);
}

} // namespace

void launchBufferConversionMono(const float* input, unsigned short* output, uint32_t inputPitch, uint32_t outputPitch,
                                uint32_t width, uint32_t height, float scale, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionMono_kernel>(gridFor(width, height), dim3(kBlockWidth), 0,
                                                                         stream, input, output, inputPitch, outputPitch,
                                                                         width, height, scale));
}

void launchBufferConversionInsertAlpha(const float* input, unsigned short* output, uint32_t inputPitch,
                                       uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                       cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionInsertAlpha_kernel>(
        gridFor(width, height), dim3(kBlockWidth), 0, stream, input, output, inputPitch, outputPitch, width, height,
        scale));
}

void launchBufferConversionInsertAlphaYCC(const float* input, unsigned short* output, uint32_t inputPitch,
                                          uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                          ConversionMatrix rgbToYcbcr, ConversionVector offsets, ConversionVector lower,
                                          ConversionVector upper, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionInsertAlphaYCC_kernel>(
        gridFor(width, height), dim3(kBlockWidth), 0, stream, input, output, inputPitch, outputPitch, width, height,
        scale, rgbToYcbcr, offsets, lower, upper));
}

void launchBufferConversionInsertAlphaMonoYCC(const float* input, unsigned short* output, uint32_t inputPitch,
                                              uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                              ConversionMatrix rgbToYcbcr, ConversionVector offsets,
                                              ConversionVector lower, ConversionVector upper, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionInsertAlphaMonoYCC_kernel>(
        gridFor(width, height), dim3(kBlockWidth), 0, stream, input, output, inputPitch, outputPitch, width, height,
        scale, rgbToYcbcr, offsets, lower, upper));
}

void launchBufferConversionAYCC2RGB(const unsigned short* input, float* output, uint32_t inputPitch,
                                    uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                    ConversionMatrix ycbcrToRgb, ConversionVector offsets, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionAYCC2RGB_kernel>(
        gridFor(width, height), dim3(kBlockWidth), 0, stream, input, output, inputPitch, outputPitch, width, height,
        scale, ycbcrToRgb, offsets));
}

void launchBufferConversionAYCC2RGBA(const unsigned short* input, float* output, uint32_t inputPitch,
                                     uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                     ConversionMatrix ycbcrToRgb, ConversionVector offsets, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<applyBufferConversionAYCC2RGBA_kernel>(
        gridFor(width, height), dim3(kBlockWidth), 0, stream, input, output, inputPitch, outputPitch, width, height,
        scale, ycbcrToRgb, offsets));
}

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
