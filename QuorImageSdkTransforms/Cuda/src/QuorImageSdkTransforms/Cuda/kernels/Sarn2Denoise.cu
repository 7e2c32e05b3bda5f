#include "QuorImageSdkTransforms/Cuda/kernels/SarnDenoise.h"

#include "gpu_portable.h"

#include <cstddef>

namespace QuorImageSdkTransforms::Cuda::Denoise {

namespace {

constexpr int kBlockQuadsX = 128;
constexpr int kBlockQuadsY = 2;
constexpr int kNoiseLutLast = 8191;
// The neighbour weights' fixed point: 14 fraction bits.
constexpr long long kWeightOne = 16384;

// A ghost percentage as a count of the window's samples, to the nearest integer, halves upward.
__device__ int ghostLimit(int percent, int samples)
{
    return __float2int_rd(__int2float_rn(percent) * __int2float_rn(samples) / 100.0f + 0.5f);
}

// Denoises the site (cx, cy), whose 5 x 5 window holds 13 same-colour samples for a green site and
// 9 for a red or blue one, from the input and previous frames only.
template <bool Green>
__device__ void denoiseSite(const uint16_t* input, int inputPitch, const uint16_t* previous, int previousPitch,
                            uint16_t* output, int outputPitch, int width, int height, int cx, int cy, float kGain,
                            int luminanceLimit, int colourLimit, float weightLastValue, const float* noiseLut,
                            const int32_t* weights)
{
    const int c = input[static_cast<size_t>(cy) * inputPitch + cx];
    const int p = previous[static_cast<size_t>(cy) * previousPitch + cx];
    // Samples beyond the table take its last entry.
    const float sigma = noiseLut[min(c, kNoiseLutLast)];
    const int sigmaI = __float2int_rz(sigma);
    const int kSigma = __float2int_rz(kGain * sigma);
    const int t = c > p ? c - p : p - c;
    const bool temporal = t <= kSigma;
    const bool inner = cx >= 2 && cx <= width - 3 && cy >= 2 && cy <= height - 3;

    int pos = 0;
    int neg = 0;
    int strongPos = 0;
    int strongNeg = 0;
    bool isMax = true;
    bool isMin = inner;
    int count1 = 0;
    int count2 = 0;
    int sum1 = 0;
    int sum2 = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= height) {
            continue;
        }
        const uint16_t* in = input + static_cast<size_t>(y) * inputPitch;
        const uint16_t* prev = previous + static_cast<size_t>(y) * previousPitch;
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = cx + dx;
            if (x < 0 || x >= width) {
                continue;
            }
            const int n = in[x];
            const bool sameColour = Green ? ((dx + dy) & 1) == 0 : ((dx & 1) == 0 && (dy & 1) == 0);
            if (temporal) {
                const int d = n - static_cast<int>(prev[x]);
                pos += d > 0;
                neg += d < 0;
                if (sameColour) {
                    strongPos += d > sigmaI;
                    strongNeg += d < -sigmaI;
                }
            }
            if (sameColour && (dx != 0 || dy != 0)) {
                isMax = isMax && n < c;
                isMin = isMin && n > c;
                const long long s = n > c ? n - c : c - n;
                if (s <= 2LL * kSigma) {
                    ++count2;
                    sum2 += n;
                }
                if (s <= kSigma) {
                    ++count1;
                    sum1 += n;
                }
            }
        }
    }

    int result = c;
    if (max(pos, neg) <= luminanceLimit && max(strongPos, strongNeg) <= colourLimit && temporal) {
        // Any weight keeps the blend a 16-bit sample.
        const int blended = __float2int_rn(fmaf(weightLastValue, __int2float_rn(p - c), __int2float_rn(c)));
        result = min(max(blended, 0), 65535);
    } else if (p != 0) {
        const bool extreme = isMax || isMin;
        const int m = extreme ? count2 : count1;
        const long long sum = extreme ? sum2 : sum1;
        if (m != 0) {
            const long long w = weights[m];
            result = static_cast<int>(((((kWeightOne - m * w) * c + w * sum) >> 13) + 1) >> 1);
        }
    }
    output[static_cast<size_t>(cy) * outputPitch + cx] = static_cast<uint16_t>(result);
}

} // namespace

// One thread per 2 x 2 quad; the template arguments are the column and row offsets in the quad of
// the first and second green, the red and the blue site.
template <int G1X, int G1Y, int G2X, int G2Y, int RX, int RY, int BX, int BY>
__global__ void SARN2DenoiseKernel(const uint16_t* input, int inputPitch, const uint16_t* previous, int previousPitch,
                                   uint16_t* output, int outputPitch, int width, int height,
                                   int ghostPercentageLuminance, int ghostPercentageRedBlue, int ghostPercentageGreen,
                                   float kGainRed, float kGainGreen, float kGainBlue, float weightLastValue,
                                   const float* noiseLut, const int32_t* weights)
{
    const int x0 = 2 * static_cast<int>(blockIdx.x * kBlockQuadsX + threadIdx.x);
    const int y0 = 2 * static_cast<int>(blockIdx.y * kBlockQuadsY + threadIdx.y);
    if (x0 >= width || y0 >= height) {
        return;
    }
    if (x0 + 1 >= width || y0 + 1 >= height) {
        // The last column or row of an odd frame lies in no complete quad: it keeps the input.
        for (int y = y0; y < min(y0 + 2, height); ++y) {
            for (int x = x0; x < min(x0 + 2, width); ++x) {
                output[static_cast<size_t>(y) * outputPitch + x] = input[static_cast<size_t>(y) * inputPitch + x];
            }
        }
        return;
    }
    const int luminanceLimit = ghostLimit(ghostPercentageLuminance, 25);
    const int greenLimit = ghostLimit(ghostPercentageGreen, 13);
    const int redBlueLimit = ghostLimit(ghostPercentageRedBlue, 9);
    denoiseSite<true>(input, inputPitch, previous, previousPitch, output, outputPitch, width, height, x0 + G1X,
                      y0 + G1Y, kGainGreen, luminanceLimit, greenLimit, weightLastValue, noiseLut, weights);
    denoiseSite<true>(input, inputPitch, previous, previousPitch, output, outputPitch, width, height, x0 + G2X,
                      y0 + G2Y, kGainGreen, luminanceLimit, greenLimit, weightLastValue, noiseLut, weights);
    denoiseSite<false>(input, inputPitch, previous, previousPitch, output, outputPitch, width, height, x0 + RX, y0 + RY,
                       kGainRed, luminanceLimit, redBlueLimit, weightLastValue, noiseLut, weights);
    denoiseSite<false>(input, inputPitch, previous, previousPitch, output, outputPitch, width, height, x0 + BX, y0 + BY,
                       kGainBlue, luminanceLimit, redBlueLimit, weightLastValue, noiseLut, weights);
}

namespace {

template <auto Kernel>
void launchSarn2(const DenoiseDimensions& dimensions, const Common::Denoise::Sarn2KernelParams* params,
                 const float* noiseLut, const int32_t* weights, const uint16_t* input, uint64_t inputPitch,
                 const uint16_t* previous, uint64_t previousPitch, uint16_t* output, uint64_t outputPitch,
                 cudaStream_t stream)
{
    // Formed in 64 bits: an odd size at the int limit plus one does not fit in an int.
    const int64_t quadsX = (int64_t{dimensions.width} + 1) / 2;
    const int64_t quadsY = (int64_t{dimensions.height} + 1) / 2;
    const dim3 block(kBlockQuadsX, kBlockQuadsY, 1);
    const dim3 grid(static_cast<unsigned>((quadsX + kBlockQuadsX - 1) / kBlockQuadsX),
                    static_cast<unsigned>((quadsY + kBlockQuadsY - 1) / kBlockQuadsY), 1);
    qis::gpu::launch<Kernel>(grid, block, 0, stream, input, inputPitch / 2, previous, previousPitch / 2, output,
                             outputPitch / 2, dimensions.width, dimensions.height, params->ghostPercentageLuminance,
                             params->ghostPercentageColorRedBlue, params->ghostPercentageColorGreen, params->KGainRed,
                             params->KGainGreen, params->KGainBlue, params->WeightLastValue, noiseLut, weights);
}

} // namespace

void launchSarn2Denoise(const DenoiseDimensions& dimensions, const Common::Denoise::Sarn2KernelParams* params,
                        const float* noiseLut, const int32_t* weights, const uint16_t* input, uint64_t inputPitch,
                        const uint16_t* previous, uint64_t previousPitch, uint16_t* output, uint64_t outputPitch,
                        cudaStream_t stream)
{
    switch (dimensions.pattern) {
    case 0: // grbg
        launchSarn2<SARN2DenoiseKernel<0, 0, 1, 1, 1, 0, 0, 1>>(dimensions, params, noiseLut, weights, input,
                                                                inputPitch, previous, previousPitch, output,
                                                                outputPitch, stream);
        break;
    case 1: // gbrg
        launchSarn2<SARN2DenoiseKernel<0, 0, 1, 1, 0, 1, 1, 0>>(dimensions, params, noiseLut, weights, input,
                                                                inputPitch, previous, previousPitch, output,
                                                                outputPitch, stream);
        break;
    case 2: // rggb
        launchSarn2<SARN2DenoiseKernel<1, 0, 0, 1, 0, 0, 1, 1>>(dimensions, params, noiseLut, weights, input,
                                                                inputPitch, previous, previousPitch, output,
                                                                outputPitch, stream);
        break;
    case 3: // bggr
        launchSarn2<SARN2DenoiseKernel<1, 0, 0, 1, 1, 1, 0, 0>>(dimensions, params, noiseLut, weights, input,
                                                                inputPitch, previous, previousPitch, output,
                                                                outputPitch, stream);
        break;
    default: // no Bayer order: nothing to launch
        break;
    }
}

} // namespace QuorImageSdkTransforms::Cuda::Denoise
