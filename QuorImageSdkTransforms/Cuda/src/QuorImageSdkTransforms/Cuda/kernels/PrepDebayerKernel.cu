#include "QuorImageSdkTransforms/Cuda/kernels/PrepDebayerKernel.h"

#include "gpu_portable.h"

#include <cstddef>
#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

namespace {

// The (column, row) offsets of a quad's samples from its origin, per Bayer pattern.
template <int kPattern>
struct QuadLayout;
template <>
struct QuadLayout<0> { // grbg
    static constexpr int upperGreenX = 0, upperGreenY = 0, redX = 1, redY = 0, blueX = 0, blueY = 1, lowerGreenX = 1,
                         lowerGreenY = 1;
};
template <>
struct QuadLayout<1> { // gbrg
    static constexpr int upperGreenX = 0, upperGreenY = 0, redX = 0, redY = 1, blueX = 1, blueY = 0, lowerGreenX = 1,
                         lowerGreenY = 1;
};
template <>
struct QuadLayout<2> { // rggb
    static constexpr int upperGreenX = 1, upperGreenY = 0, redX = 0, redY = 0, blueX = 1, blueY = 1, lowerGreenX = 0,
                         lowerGreenY = 1;
};
template <>
struct QuadLayout<3> { // bggr
    static constexpr int upperGreenX = 1, upperGreenY = 0, redX = 1, redY = 1, blueX = 0, blueY = 0, lowerGreenX = 0,
                         lowerGreenY = 1;
};

// Steps of each index of a correction table, less one.
constexpr int kLastStep = 15;

__device__ __forceinline__ bool inFrame(int column, int row, int width, int height)
{
    return column >= 0 && column < width && row >= 0 && row < height;
}

// The linear value of the sample at (column, row): its input LUT entry, truncated.
__device__ __forceinline__ unsigned int linearAt(const unsigned short* frame, int pitch, int column, int row,
                                                 cudaTextureObject_t inputLut)
{
    const unsigned short code = frame[static_cast<size_t>(row) * pitch + column];
    return __float2uint_rz(tex1Dfetch<float>(inputLut, code));
}

// The table step of a curve value: 15 v clamped to [0, 15], truncated, at most 14, so that the
// interpolation always has a step above.
__device__ __forceinline__ int stepOf(float value)
{
    const int step = __float2int_rz(15.0f * fminf(fmaxf(value, 0.0f), 1.0f));
    return step < kLastStep - 1 ? step : kLastStep - 1;
}

// The correction of a green sample: the correction table interpolated trilinearly at the curve
// values of the red average (a, texture x), the green sample (b, y) and the blue average (c, z),
// rounded half away from zero.
__device__ int greenCorrection(cudaTextureObject_t table, float a, float b, float c)
{
    const int ia = stepOf(a);
    const int ib = stepOf(b);
    const int ic = stepOf(c);
    const float fa = 15.0f * a - static_cast<float>(ia);
    const float fb = 15.0f * b - static_cast<float>(ib);
    const float fc = 15.0f * c - static_cast<float>(ic);
    float d = 0.0f;
    for (int p = 0; p < 2; ++p) {
        for (int q = 0; q < 2; ++q) {
            for (int r = 0; r < 2; ++r) {
                const float weight = (p ? fa : 1.0f - fa) * (q ? fb : 1.0f - fb) * (r ? fc : 1.0f - fc);
                const short texel = tex3D<short>(table, static_cast<float>(ia + p) + 0.5f,
                                                 static_cast<float>(ib + q) + 0.5f, static_cast<float>(ic + r) + 0.5f);
                d += weight * static_cast<float>(texel);
            }
        }
    }
    return d < 0.0f ? __float2int_rz(d - 0.5f) : __float2int_rz(d + 0.5f);
}

__device__ __forceinline__ long long clampSignal(long long value, int maxSignalValue)
{
    return value < 0 ? 0 : (value > maxSignalValue ? maxSignalValue : value);
}

// The output code of a linear value: white balance about the black offset with a gain of 24
// fraction bits, rounded, clamped to [0, maxSignalValue], then the output LUT.
__device__ __forceinline__ unsigned short encode(long long linear, int gain, int blackOffset, int maxSignalValue,
                                                 cudaTextureObject_t outputLut)
{
    const long long scaled = (linear - blackOffset) * gain + (1LL << 23);
    const int shifted = static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(scaled >> 24)));
    const long long balanced = clampSignal(static_cast<long long>(shifted) + blackOffset, maxSignalValue);
    return static_cast<unsigned short>(tex1Dfetch<short>(outputLut, static_cast<int>(balanced)));
}

// One thread per 2 x 2 quad. The kernel keeps the name under which the module's device code is known.
template <bool kXtc, int kPattern>
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void ApplyPrepDeBayerXTC_kernel(unsigned short* input, int inputPitch, unsigned short* output,
                                           int outputPitch, int width, int height, int4 whiteBalanceGains,
                                           cudaTextureObject_t inputLut, cudaTextureObject_t xtcCurve,
                                           cudaTextureObject_t upperGreenTable, cudaTextureObject_t lowerGreenTable,
                                           cudaTextureObject_t outputLut, int maxSignalValue)
{
    using Layout = QuadLayout<kPattern>;
    const int x = 2 * static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = 2 * static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x < 0 || x >= width || y < 0 || y >= height) {
        return;
    }

    // A quad at the last column or row of an odd frame is partial: only its samples inside the
    // frame are read and written.
    const int guX = x + Layout::upperGreenX, guY = y + Layout::upperGreenY;
    const int rX = x + Layout::redX, rY = y + Layout::redY;
    const int bX = x + Layout::blueX, bY = y + Layout::blueY;
    const int glX = x + Layout::lowerGreenX, glY = y + Layout::lowerGreenY;
    const bool hasUpperGreen = inFrame(guX, guY, width, height);
    const bool hasRed = inFrame(rX, rY, width, height);
    const bool hasBlue = inFrame(bX, bY, width, height);
    const bool hasLowerGreen = inFrame(glX, glY, width, height);

    long long upperGreen = hasUpperGreen ? linearAt(input, inputPitch, guX, guY, inputLut) : 0;
    const unsigned int red = hasRed ? linearAt(input, inputPitch, rX, rY, inputLut) : 0;
    const unsigned int blue = hasBlue ? linearAt(input, inputPitch, bX, bY, inputLut) : 0;
    long long lowerGreen = hasLowerGreen ? linearAt(input, inputPitch, glX, glY, inputLut) : 0;

    // The crosstalk partners: the red samples left of and below the red, the blue samples above
    // and right of the blue. Quads near the border, or with a partner outside an odd frame, stay
    // uncorrected.
    if (kXtc && x >= 2 && x < width - 2 && y >= 2 && y < height - 2 && inFrame(rX - 2, rY, width, height) &&
        inFrame(rX, rY + 2, width, height) && inFrame(bX, bY - 2, width, height) &&
        inFrame(bX + 2, bY, width, height)) {
        const unsigned int redLeft = linearAt(input, inputPitch, rX - 2, rY, inputLut);
        const unsigned int redBelow = linearAt(input, inputPitch, rX, rY + 2, inputLut);
        const unsigned int blueAbove = linearAt(input, inputPitch, bX, bY - 2, inputLut);
        const unsigned int blueRight = linearAt(input, inputPitch, bX + 2, bY, inputLut);
        const unsigned int redUpper = (red + 1 + redLeft) >> 1;
        const unsigned int redLower = (red + 1 + redBelow) >> 1;
        const unsigned int blueUpper = (blue + 1 + blueAbove) >> 1;
        const unsigned int blueLower = (blue + 1 + blueRight) >> 1;

        const int upperCorrection =
            greenCorrection(upperGreenTable, tex1Dfetch<float>(xtcCurve, static_cast<int>(redUpper)),
                            tex1Dfetch<float>(xtcCurve, static_cast<int>(upperGreen)),
                            tex1Dfetch<float>(xtcCurve, static_cast<int>(blueUpper)));
        const int lowerCorrection =
            greenCorrection(lowerGreenTable, tex1Dfetch<float>(xtcCurve, static_cast<int>(redLower)),
                            tex1Dfetch<float>(xtcCurve, static_cast<int>(lowerGreen)),
                            tex1Dfetch<float>(xtcCurve, static_cast<int>(blueLower)));
        upperGreen = clampSignal(upperGreen - upperCorrection, maxSignalValue);
        lowerGreen = clampSignal(lowerGreen + lowerCorrection, maxSignalValue);
    }

    const int blackOffset = whiteBalanceGains.w;
    if (hasUpperGreen) {
        output[static_cast<size_t>(guY) * outputPitch + guX] =
            encode(upperGreen, whiteBalanceGains.y, blackOffset, maxSignalValue, outputLut);
    }
    if (hasRed) {
        output[static_cast<size_t>(rY) * outputPitch + rX] =
            encode(red, whiteBalanceGains.x, blackOffset, maxSignalValue, outputLut);
    }
    if (hasBlue) {
        output[static_cast<size_t>(bY) * outputPitch + bX] =
            encode(blue, whiteBalanceGains.z, blackOffset, maxSignalValue, outputLut);
    }
    if (hasLowerGreen) {
        output[static_cast<size_t>(glY) * outputPitch + glX] =
            encode(lowerGreen, whiteBalanceGains.y, blackOffset, maxSignalValue, outputLut);
    }
}

template <bool kXtc, int kPattern>
void launchInstance(dim3 grid, dim3 block, const PrepDebayerKernelFrame& frame, int4 gains,
                    const PrepDebayerKernelTables& tables, int maxSignalValue, cudaStream_t stream)
{
    qis::gpu::launch<ApplyPrepDeBayerXTC_kernel<kXtc, kPattern>>(
        grid, block, 0, stream, frame.input, frame.inputPitch, frame.output, frame.outputPitch, frame.width,
        frame.height, gains, tables.inputLut, tables.xtcCurve, tables.upperGreenTable, tables.lowerGreenTable,
        tables.outputLut, maxSignalValue);
}

using InstanceLauncher = void (*)(dim3, dim3, const PrepDebayerKernelFrame&, int4, const PrepDebayerKernelTables&, int,
                                  cudaStream_t);

// By pattern, then plain and correcting.
constexpr InstanceLauncher kLaunchers[4][2] = {
    {launchInstance<false, 0>, launchInstance<true, 0>},
    {launchInstance<false, 1>, launchInstance<true, 1>},
    {launchInstance<false, 2>, launchInstance<true, 2>},
    {launchInstance<false, 3>, launchInstance<true, 3>},
};

constexpr unsigned int kBlockQuadsX = 16;
constexpr unsigned int kBlockQuadsY = 8;

} // namespace

void launchApplyPrepDeBayerXTC(int pattern, bool xtc, const PrepDebayerKernelFrame& frame, int4 whiteBalanceGains,
                               const PrepDebayerKernelTables& tables, int maxSignalValue, cudaStream_t stream)
{
    if (pattern < 0 || pattern > 3) {
        return;
    }
    // Formed in 64 bits: an odd size at the int limit plus one does not fit in an int.
    const auto quadsX = static_cast<unsigned int>((int64_t{frame.width} + 1) / 2);
    const auto quadsY = static_cast<unsigned int>((int64_t{frame.height} + 1) / 2);
    const dim3 block(kBlockQuadsX, kBlockQuadsY, 1);
    const dim3 grid((quadsX + kBlockQuadsX - 1) / kBlockQuadsX, (quadsY + kBlockQuadsY - 1) / kBlockQuadsY, 1);
    kLaunchers[pattern][xtc ? 1 : 0](grid, block, frame, whiteBalanceGains, tables, maxSignalValue, stream);
}

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
