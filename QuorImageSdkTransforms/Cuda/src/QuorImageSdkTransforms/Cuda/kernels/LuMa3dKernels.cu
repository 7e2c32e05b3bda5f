#include "QuorImageSdkTransforms/Cuda/kernels/LuMa3dKernels.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::LuMa3d {

namespace {

constexpr uint32_t kBlockWidth = 32;
constexpr uint32_t kBlockHeight = 8;

dim3 gridFor(uint32_t width, uint32_t height)
{
    return dim3((width + kBlockWidth - 1) / kBlockWidth, (height + kBlockHeight - 1) / kBlockHeight, 1);
}

// The LUT linearly interpolated at value x 65535, bounded to [0, range]: L[i0] - f L[i0] + f L[i1]
// as two fused multiply-adds.
__device__ __forceinline__ float readLut1d(const float* __restrict__ lut, float range, float value)
{
    const float t = max(0.0f, min(range, value * 65535.0f));
    const int i0 = __float2int_rd(t);
    const int i1 = __float2int_ru(t);
    const float f = t - static_cast<float>(i0);
    return fmaf(f, lut[i1], fmaf(-f, lut[i0], lut[i0]));
}

__device__ __forceinline__ float clampTo(float low, float high, float value)
{
    return max(low, min(high, value));
}

__device__ __forceinline__ float4 texel(cudaTextureObject_t cube, uint32_t r, uint32_t g, uint32_t b)
{
    return tex3D<float4>(cube, static_cast<float>(b), static_cast<float>(g), static_cast<float>(r));
}

// Tetrahedral interpolation in the cube of n points per axis at (r, g, b), each clamped to [0, 1].
__device__ __forceinline__ void readLut3d(cudaTextureObject_t cube, uint32_t n, float& r, float& g, float& b)
{
    r = clampTo(0.0f, 1.0f, r);
    g = clampTo(0.0f, 1.0f, g);
    b = clampTo(0.0f, 1.0f, b);
    const float s = static_cast<float>(n - 1);
    const uint32_t ir = static_cast<uint32_t>(__float2int_rd(s * r)) & 0xFFFFu;
    const uint32_t ig = static_cast<uint32_t>(__float2int_rd(s * g)) & 0xFFFFu;
    const uint32_t ib = static_cast<uint32_t>(__float2int_rd(s * b)) & 0xFFFFu;
    const float fr = fmaf(s, r, -static_cast<float>(ir));
    const float fg = fmaf(s, g, -static_cast<float>(ig));
    const float fb = fmaf(s, b, -static_cast<float>(ib));

    // The axis of the largest fraction: red only when strictly above both, then green.
    uint32_t r1 = ir;
    uint32_t g1 = ig;
    uint32_t b1 = ib;
    if (fr > fg && fr > fb) {
        ++r1;
    } else if (fg >= fr && fg >= fb) {
        ++g1;
    } else {
        ++b1;
    }
    // The two axes of the largest and the second largest fraction.
    const bool redStep = fr > fg || (fb <= fr && fb <= fg);
    const bool greenStep = fg > fb || fr <= fg;
    const bool blueStep = !(redStep && greenStep);

    const float fmax = max(fr, max(fg, fb));
    const float fmin = min(fr, min(fg, fb));
    const float fmid = max(min(fr, fg), min(max(fr, fg), fb));

    const float4 v0 = texel(cube, ir, ig, ib);
    const float4 v1 = texel(cube, r1, g1, b1);
    const float4 v2 = texel(cube, ir + (redStep ? 1 : 0), ig + (greenStep ? 1 : 0), ib + (blueStep ? 1 : 0));
    const float4 v3 = texel(cube, ir + 1, ig + 1, ib + 1);
    const float w0 = 1.0f - fmax;
    const float w1 = fmax - fmid;
    const float w2 = fmid - fmin;
    r = fmaf(w0, v0.x, fmaf(w1, v1.x, fmaf(w2, v2.x, fmin * v3.x)));
    g = fmaf(w0, v0.y, fmaf(w1, v1.y, fmaf(w2, v2.y, fmin * v3.y)));
    b = fmaf(w0, v0.z, fmaf(w1, v1.z, fmaf(w2, v2.z, fmin * v3.z)));
}

// One thread a pixel; the stages are template flags, so each instance holds only its own. The
// kernel keeps the name under which the module's device code is known.
template <bool kHasLut1d, bool kHasMatrix, bool kHasLut3d>
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void luMa3d_kernel(const float* input, float* output, int pitch, int width, int height,
                              const float* __restrict__ red, const float* __restrict__ green,
                              const float* __restrict__ blue, colormatrix matrix, unsigned meshPoints,
                              Lut1dRanges ranges, float clampMin, float clampMax, unsigned long long lut3d)
{
    const int x = static_cast<int>(blockIdx.x * kBlockWidth + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * kBlockHeight + threadIdx.y);
    if (x >= width || y >= height) {
        return;
    }
    const uint64_t offset = static_cast<uint64_t>(y) * static_cast<uint64_t>(pitch) + 12u * static_cast<uint64_t>(x);
    const auto* in = reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(input) + offset);
    float r = clampTo(clampMin, clampMax, in[0]);
    float g = clampTo(clampMin, clampMax, in[1]);
    float b = clampTo(clampMin, clampMax, in[2]);
    if (kHasLut1d) {
        r = readLut1d(red, ranges.red, r);
        g = readLut1d(green, ranges.green, g);
        b = readLut1d(blue, ranges.blue, b);
    }
    if (kHasMatrix) {
        const float* m = matrix.m;
        const float mr = fmaf(m[0], r, fmaf(m[1], g, m[2] * b));
        const float mg = fmaf(m[3], r, fmaf(m[4], g, m[5] * b));
        const float mb = fmaf(m[6], r, fmaf(m[7], g, m[8] * b));
        r = mr;
        g = mg;
        b = mb;
    }
    if (kHasLut3d) {
        readLut3d(static_cast<cudaTextureObject_t>(lut3d), meshPoints, r, g, b);
    }
    auto* out = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(output) + offset);
    out[0] = clampTo(clampMin, clampMax, r);
    out[1] = clampTo(clampMin, clampMax, g);
    out[2] = clampTo(clampMin, clampMax, b);
}

// One thread a sample: the red LUT only, no clamps.
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void monoLu_kernel(const float* input, float* output, unsigned pitch, unsigned width, unsigned height,
                              float range, const float* __restrict__ lut)
{
    const unsigned x = blockIdx.x * kBlockWidth + threadIdx.x;
    const unsigned y = blockIdx.y * kBlockHeight + threadIdx.y;
    if (x >= width || y >= height) {
        return;
    }
    const uint64_t offset = static_cast<uint64_t>(y) * pitch + 4u * static_cast<uint64_t>(x);
    const float value = *reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(input) + offset);
    *reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(output) + offset) = readLut1d(lut, range, value);
}

template <bool kHasLut1d, bool kHasMatrix, bool kHasLut3d>
void launchStages(const float* input, float* output, uint32_t pitch, uint32_t width, uint32_t height,
                  const LuMa3dStages& stages, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<luMa3d_kernel<kHasLut1d, kHasMatrix, kHasLut3d>>(
        gridFor(width, height), dim3(kBlockWidth, kBlockHeight, 1), 0, stream, input, output, pitch, width, height,
        stages.red, stages.green, stages.blue, stages.matrix, stages.meshPoints, stages.lut1dRanges, stages.clampMin,
        stages.clampMax, static_cast<unsigned long long>(stages.lut3d)));
}

} // namespace

void launchLuMa3d(const float* input, float* output, uint32_t pitch, uint32_t width, uint32_t height,
                  const LuMa3dStages& stages, cudaStream_t stream)
{
    const int selection = (stages.hasLut1d ? 4 : 0) | (stages.hasMatrix ? 2 : 0) | (stages.hasLut3d ? 1 : 0);
    switch (selection) {
    case 1:
        launchStages<false, false, true>(input, output, pitch, width, height, stages, stream);
        break;
    case 2:
        launchStages<false, true, false>(input, output, pitch, width, height, stages, stream);
        break;
    case 3:
        launchStages<false, true, true>(input, output, pitch, width, height, stages, stream);
        break;
    case 4:
        launchStages<true, false, false>(input, output, pitch, width, height, stages, stream);
        break;
    case 5:
        launchStages<true, false, true>(input, output, pitch, width, height, stages, stream);
        break;
    case 6:
        launchStages<true, true, false>(input, output, pitch, width, height, stages, stream);
        break;
    case 7:
        launchStages<true, true, true>(input, output, pitch, width, height, stages, stream);
        break;
    default:
        break;
    }
}

void launchMonoLu(const float* input, float* output, uint32_t pitch, uint32_t width, uint32_t height, const float* lut,
                  float range, cudaStream_t stream)
{
    static_cast<void>(qis::gpu::launch<monoLu_kernel>(gridFor(width, height), dim3(kBlockWidth, kBlockHeight, 1), 0,
                                                      stream, input, output, pitch, width, height, range, lut));
}

} // namespace QuorImageSdkTransforms::Cuda::LuMa3d
