#include "QuorImageSdkTransforms/Cuda/kernels/LuMaTaLuKernels.h"

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {

namespace {

constexpr int kBlockWidth = 64;
constexpr float kOneSixth = 1.0f / 6.0f;
constexpr float kMinimumLumaFactor = 0.5f;
constexpr float kMaximumLumaFactor = 2.0f;

__device__ __forceinline__ float clampTo(float value, float low, float high)
{
    return fminf(fmaxf(value, low), high);
}

// The table at p clamped to [0, limit], interpolated linearly between its two neighbouring
// entries.
__device__ __forceinline__ float interpolated(cudaTextureObject_t table, float value, float limit)
{
    const float p = clampTo(value, 0.0f, limit);
    const int i0 = __float2int_rz(p);
    const int i1 = __float2int_rz(ceilf(p));
    const float f = p - static_cast<float>(i0);
    return tex1Dfetch<float>(table, i0) * (1.0f - f) + tex1Dfetch<float>(table, i1) * f;
}

// The cubic B-spline.
__device__ __forceinline__ float bspline(float t)
{
    const float a = fabsf(t);
    if (a < 1.0f) {
        return (4.0f - 6.0f * t * t + 3.0f * a * a * a) * kOneSixth;
    }
    if (a <= 2.0f) {
        return (8.0f - 12.0f * a + 6.0f * t * t - a * a * a) * kOneSixth;
    }
    return 0.0f;
}

// The table-based colour correction of (r, g, b) with the black offset removed.
__device__ float3 correctColour(float3 rgb, cudaTextureObject_t redTable, cudaTextureObject_t greenTable, int rows,
                                int columns, float d, lumacorr luma)
{
    const float vR = fmaxf(rgb.x + d, 0.0f);
    const float vG = fmaxf(rgb.y + d, 0.0f);
    const float vB = fmaxf(rgb.z + d, 0.0f);
    const float s = vR + vG + vB;
    if (!(s > 0.0f)) {
        return make_float3(-d, -d, -d);
    }
    const float inverse = 1.0f / s;
    const float cr = vR * inverse;
    const float cg = vG * inverse;
    const float lumaFactor = clampTo(luma.c[0] * cr + luma.c[1] * cg + luma.c[2] * cr * cg + luma.c[3],
                                     kMinimumLumaFactor, kMaximumLumaFactor);

    const float u = static_cast<float>(columns - 1) * cr;
    const float w = static_cast<float>(rows - 1) * cg;
    const int i = min(max(__float2int_rz(u), 0), columns - 2);
    const int j = min(max(__float2int_rz(w), 0), rows - 2);
    float wx[4];
    float wy[4];
    int tapX[4];
    int tapY[4];
    for (int k = 0; k < 4; ++k) {
        wx[k] = bspline(u - static_cast<float>(i - 1 + k));
        wy[k] = bspline(w - static_cast<float>(j - 1 + k));
        tapX[k] = min(max(i - 1 + k, 0), columns - 1);
        tapY[k] = min(max(j - 1 + k, 0), rows - 1);
    }
    float a = 0.0f;
    float b = 0.0f;
    for (int l = 0; l < 4; ++l) {
        const float y = static_cast<float>(tapY[l]) + 0.5f;
        for (int k = 0; k < 4; ++k) {
            const float x = static_cast<float>(tapX[k]) + 0.5f;
            const float weight = wx[k] * wy[l];
            a += weight * tex2D<float>(redTable, x, y);
            b += weight * tex2D<float>(greenTable, x, y);
        }
    }
    const float nr = clampTo(a, 0.0f, 1.0f);
    const float ng = clampTo(b, 0.0f, 1.0f);
    const float nb = clampTo(1.0f - a - b, 0.0f, 1.0f);
    const float luminance = lumaFactor * (s - 3.0f * d);
    return make_float3(nr * luminance, ng * luminance, nb * luminance);
}

__global__ void ApplyMonoLuLu_kernel(float* input, int inputPitch, cudaTextureObject_t inputLut,
                                     cudaTextureObject_t outputLut, float* output, int outputPitch, int width,
                                     int height)
{
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x >= width || y >= height) {
        return;
    }
    const float v =
        reinterpret_cast<const float*>(reinterpret_cast<const char*>(input) + static_cast<size_t>(y) * inputPitch)[x];
    const float linear = tex1Dfetch<float>(inputLut, __float2int_rz(v));
    const float encoded = tex1Dfetch<float>(outputLut, __float2int_rz(linear));
    reinterpret_cast<float*>(reinterpret_cast<char*>(output) + static_cast<size_t>(y) * outputPitch)[x] = encoded;
}

template <bool kApplyMatrix, bool kApplyTbcc, bool kRgbInputLuts>
__global__ void
ApplyLuMaTaLu_kernel(float3* input, int inputPitch, cudaTextureObject_t inputLut, cudaTextureObject_t greenInputLut,
                     cudaTextureObject_t blueInputLut, cudaTextureObject_t outputLut, float3* output, int outputPitch,
                     int width, int height, colormatrix matrix, int tbccRows, int tbccColumns, float desaturation,
                     float blackOffset, float inputLutLimit, float outputLutLimit, cudaTextureObject_t tbccRedTable,
                     cudaTextureObject_t tbccGreenTable, lumacorr lumaCorrection)
{
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x >= width || y >= height) {
        return;
    }
    const float3 pixel =
        reinterpret_cast<const float3*>(reinterpret_cast<const char*>(input) + static_cast<size_t>(y) * inputPitch)[x];
    float3 rgb;
    if (kRgbInputLuts) {
        rgb.x = interpolated(inputLut, pixel.x, inputLutLimit) - blackOffset;
        rgb.y = interpolated(greenInputLut, pixel.y, inputLutLimit) - blackOffset;
        rgb.z = interpolated(blueInputLut, pixel.z, inputLutLimit) - blackOffset;
    } else {
        rgb.x = tex1Dfetch<float>(inputLut, __float2int_rz(pixel.x)) - blackOffset;
        rgb.y = tex1Dfetch<float>(inputLut, __float2int_rz(pixel.y)) - blackOffset;
        rgb.z = tex1Dfetch<float>(inputLut, __float2int_rz(pixel.z)) - blackOffset;
    }
    if (kApplyMatrix) {
        const float3 in = rgb;
        rgb.x = matrix.m[0] * in.x + matrix.m[1] * in.y + matrix.m[2] * in.z;
        rgb.y = matrix.m[3] * in.x + matrix.m[4] * in.y + matrix.m[5] * in.z;
        rgb.z = matrix.m[6] * in.x + matrix.m[7] * in.y + matrix.m[8] * in.z;
    }
    if (kApplyTbcc) {
        rgb = correctColour(rgb, tbccRedTable, tbccGreenTable, tbccRows, tbccColumns, desaturation, lumaCorrection);
    }
    float3 encoded;
    encoded.x = interpolated(outputLut, rgb.x + blackOffset, outputLutLimit);
    encoded.y = interpolated(outputLut, rgb.y + blackOffset, outputLutLimit);
    encoded.z = interpolated(outputLut, rgb.z + blackOffset, outputLutLimit);
    reinterpret_cast<float3*>(reinterpret_cast<char*>(output) + static_cast<size_t>(y) * outputPitch)[x] = encoded;
}

// Formed in 64 bits: a width near the int limit plus a block less one does not fit in an int.
dim3 gridOf(const LuMaTaLuFrame& frame)
{
    return dim3(static_cast<unsigned>((int64_t{frame.width} + kBlockWidth - 1) / kBlockWidth),
                static_cast<unsigned>(frame.height), 1);
}

} // namespace

void launchApplyMonoLuLu(const LuMaTaLuFrame& frame, cudaTextureObject_t inputLut, cudaTextureObject_t outputLut,
                         cudaStream_t stream)
{
    if (frame.width <= 0 || frame.height <= 0) {
        return;
    }
    qis::gpu::launch<ApplyMonoLuLu_kernel>(
        gridOf(frame), dim3(kBlockWidth, 1, 1), 0, stream, static_cast<float*>(frame.input), frame.inputPitch, inputLut,
        outputLut, static_cast<float*>(frame.output), frame.outputPitch, frame.width, frame.height);
}

template <bool kApplyMatrix, bool kApplyTbcc, bool kRgbInputLuts>
void launchApplyLuMaTaLu(const LuMaTaLuFrame& frame, const LuMaTaLuTextures& textures, const LuMaTaLuSettings& settings,
                         cudaStream_t stream)
{
    if (frame.width <= 0 || frame.height <= 0) {
        return;
    }
    qis::gpu::launch<ApplyLuMaTaLu_kernel<kApplyMatrix, kApplyTbcc, kRgbInputLuts>>(
        gridOf(frame), dim3(kBlockWidth, 1, 1), 0, stream, static_cast<float3*>(frame.input), frame.inputPitch,
        textures.inputLut, textures.greenInputLut, textures.blueInputLut, textures.outputLut,
        static_cast<float3*>(frame.output), frame.outputPitch, frame.width, frame.height, settings.matrix,
        settings.tbccRows, settings.tbccColumns, settings.desaturation, settings.blackOffset, settings.inputLutLimit,
        settings.outputLutLimit, textures.tbccRedTable, textures.tbccGreenTable, settings.lumaCorrection);
}

template void launchApplyLuMaTaLu<true, false, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                      const LuMaTaLuSettings&, cudaStream_t);
template void launchApplyLuMaTaLu<true, true, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                     const LuMaTaLuSettings&, cudaStream_t);
template void launchApplyLuMaTaLu<false, true, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                      const LuMaTaLuSettings&, cudaStream_t);
template void launchApplyLuMaTaLu<false, true, true>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                     const LuMaTaLuSettings&, cudaStream_t);

} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
