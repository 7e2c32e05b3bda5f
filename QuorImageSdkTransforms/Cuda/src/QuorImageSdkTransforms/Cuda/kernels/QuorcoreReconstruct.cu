// The QUORCORE reconstruction: the detail coefficients coloured by the predicted detail and the
// base image, and the full-resolution picture synthesised from the four bands with the two-phase
// reconstruction tables.
#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreKernelSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include "gpu_portable.h"

#include <cfloat>
#include <stdexcept>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

namespace {

// A block of 32 threads covers 32 x 32 base pixels of the window, a column per thread, and
// writes the 64 x 64 output pixels they reconstruct.
constexpr int kBlockColumns = 32;
constexpr int kBlockRows = 32;
constexpr int kOutputColumns = 2 * kBlockColumns;
// The largest filter of both bands: samples are fetched from kMaxFilterOffset before the current
// one to kMaxFilterLength - kMaxFilterOffset - 1 after it.
constexpr int kMaxFilterLength = 5;
constexpr int kMaxFilterOffset = 2;
constexpr int kStripColumns = kBlockColumns + kMaxFilterLength - 1;

// The pixel of a band image (three floats) at element at.
__device__ __forceinline__ void loadPixel(const float* image, uint64_t at, float (&pixel)[3])
{
    for (int c = 0; c < kColorChannels; ++c) {
        pixel[c] = __ldg(image + at + c);
    }
}

// The detail of one band at a base pixel: the coefficient scaled by detailScale in green, and in
// red and blue shares that blend the colour the band's prediction gives with the base image's, by
// the hyperplane weight of the predicted green.
__device__ __forceinline__ void colouredDetail(float coefficient, const float (&prediction)[3], float baseRedRatio,
                                               float baseBlueRatio, const float* weights, const ReconstructArgs& args,
                                               float (&detail)[3])
{
    const float d = args.detailScale * coefficient;
    const float predictedGreen = prediction[1];
    const float sign = (__float_as_uint(predictedGreen) >> 31) != 0 ? -1.0f : 1.0f;
    const float magnitude = fminf(fmaxf(fabsf(predictedGreen), 1.0f), FLT_MAX);
    const float predictedRed = prediction[0] * sign / magnitude;
    const float predictedBlue = prediction[2] * sign / magnitude;

    const float radius = args.weightRadius;
    const float u = fminf(fmaxf(predictedGreen, -radius), radius);
    const float position = 65534.0f * fabsf(radius + u) / (2.0f * radius);
    const int last = static_cast<int>(args.weightCount) - 1;
    const int below = min(__float2int_rz(position), last);
    const int above = min(__float2int_ru(position), last);
    const float fraction = position - static_cast<float>(below);
    const float weight = __ldg(weights + below) * (1.0f - fraction) + __ldg(weights + above) * fraction;

    detail[0] = d * ((1.0f - weight) * predictedRed + weight * baseRedRatio);
    detail[1] = d;
    detail[2] = d * ((1.0f - weight) * predictedBlue + weight * baseBlueRatio);
}

// Sum over k < Taps of table[k] x samples[first + k][c].
template <int Taps>
__device__ __forceinline__ float correlate(const float* table, const float (*samples)[kColorChannels], int first, int c,
                                           float sum)
{
    for (int k = 0; k < Taps; ++k) {
        sum = __fmaf_rn(table[k], samples[first + k][c], sum);
    }
    return sum;
}

// Walks the block's window rows with a two-row halo above and below (mirrored at the image
// border). Each row's strip of 36 pixels is turned into the four bands and synthesised
// horizontally into 64 output columns of the low band (ll, lh) and the high band (hl, hh); the
// rows of each wait in a ring, from which the two output rows of the base row two above the
// newest are synthesised vertically. The dither flag does not change the computation.
template <int LowTaps, int LowOffset, int HighTaps, int HighOffset, bool Dither>
__global__ void DitherReconstruct_kernel(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2,
                                         const float* ll, const float* lh, const float* hl, const float* hh,
                                         const float* weights, float* output, ReconstructArgs args)
{
    static_assert(isSupportedFilterShape(LowTaps, LowOffset, HighTaps, HighOffset));
    // Both shapes reach two samples past the current one, so the newest ring row is the current
    // row + 2 in both rings.
    static_assert(LowTaps - LowOffset == kMaxFilterLength - kMaxFilterOffset &&
                  HighTaps - HighOffset == kMaxFilterLength - kMaxFilterOffset);

    QIS_SHARED(float, llStrip, [kStripColumns][kColorChannels]);
    QIS_SHARED(float, lhStrip, [kStripColumns][kColorChannels]);
    QIS_SHARED(float, hlStrip, [kStripColumns][kColorChannels]);
    QIS_SHARED(float, hhStrip, [kStripColumns][kColorChannels]);
    QIS_SHARED(float, lowRing, [LowTaps][kColorChannels][kOutputColumns]);
    QIS_SHARED(float, highRing, [HighTaps][kColorChannels][kOutputColumns]);
    // slots[j] holds ring row newest - (taps - 1) + j; the newest row goes into the last slot.
    QIS_SHARED(int, lowSlots, [LowTaps]);
    QIS_SHARED(int, highSlots, [HighTaps]);

    const int t = static_cast<int>(threadIdx.x);
    const int width = static_cast<int>(args.width);
    const int height = static_cast<int>(args.height);
    const uint32_t bandPitch = args.bandPitch / 2;
    const uint32_t detailPitch = args.detailPitch / 2;
    const int windowWidth = args.srcRight - args.srcLeft;
    const int windowHeight = args.srcBottom - args.srcTop;
    // Base rows of the window; an odd height ends in half a pair.
    const int windowRows = (windowHeight + 1) / 2;
    const int firstColumn = args.srcLeft / 2 + static_cast<int>(blockIdx.x) * kBlockColumns;
    const int firstRow = static_cast<int>(blockIdx.y) * kBlockRows;
    const int rowCount = min(firstRow + kBlockRows, windowRows) + 2 * kMaxFilterOffset - firstRow;
    const int16_t* detailPlanes[3] = {detail0, detail1, detail2};
    const float* predictions[3] = {lh, hl, hh};
    float(*bandStrips[3])[kColorChannels] = {lhStrip, hlStrip, hhStrip};

    if (t == 0) {
        for (int j = 0; j < LowTaps; ++j) {
            lowSlots[j] = j;
        }
        for (int j = 0; j < HighTaps; ++j) {
            highSlots[j] = j;
        }
    }
    for (int i = 0; i < rowCount; ++i) {
        __syncthreads();
        const int row = mirrorIndex(args.srcTop / 2 + firstRow + i - kMaxFilterOffset, height);
        for (int s = t; s < kStripColumns; s += kBlockColumns) {
            const int column = mirrorIndex(firstColumn - kMaxFilterOffset + s, width);
            const uint64_t at = pitchedRowOffset(row, bandPitch) + 3 * column;
            float base[3];
            loadPixel(ll, at, base);
            const float baseGreen = fminf(fmaxf(base[1], 1.0f), FLT_MAX);
            const float baseRedRatio = fminf(fmaxf(base[0] / baseGreen, 0.0f), 1.0f);
            const float baseBlueRatio = fminf(fmaxf(base[2] / baseGreen, 0.0f), 1.0f);
            for (int c = 0; c < kColorChannels; ++c) {
                llStrip[s][c] = base[c];
            }
            for (int b = 0; b < 3; ++b) {
                const float coefficient =
                    static_cast<float>(__ldg(detailPlanes[b] + pitchedRowOffset(row, detailPitch) + column));
                float prediction[3];
                loadPixel(predictions[b], at, prediction);
                float detail[3];
                colouredDetail(coefficient, prediction, baseRedRatio, baseBlueRatio, weights, args, detail);
                for (int c = 0; c < kColorChannels; ++c) {
                    bandStrips[b][s][c] = detail[c];
                }
            }
        }
        __syncthreads();

        const int lowSlot = lowSlots[LowTaps - 1];
        const int highSlot = highSlots[HighTaps - 1];
        for (int p = 0; p < kPolyphasePhases; ++p) {
            for (int c = 0; c < kColorChannels; ++c) {
                const float* lowTaps = args.lowPassTable[p][c];
                const float* highTaps = args.highPassTable[p][c];
                float low = correlate<LowTaps>(lowTaps, llStrip, t + kMaxFilterOffset - LowOffset, c, 0.0f);
                low = correlate<HighTaps>(highTaps, lhStrip, t + kMaxFilterOffset - HighOffset, c, low);
                float high = correlate<LowTaps>(lowTaps, hlStrip, t + kMaxFilterOffset - LowOffset, c, 0.0f);
                high = correlate<HighTaps>(highTaps, hhStrip, t + kMaxFilterOffset - HighOffset, c, high);
                lowRing[lowSlot][c][2 * t + p] = low;
                highRing[highSlot][c][2 * t + p] = high;
            }
        }
        __syncthreads();

        if (i >= 2 * kMaxFilterOffset) {
            const int y = firstRow + i - 2 * kMaxFilterOffset;
            for (int q = 0; q < kPolyphasePhases; ++q) {
                // The second row of the last pair of an odd window lies outside it.
                if (2 * y + q >= windowHeight) {
                    break;
                }
                float* outputRow = output + pitchedRowOffset(args.padTop + 2 * y + q, args.outputPitch / 4);
                for (int j = t; j < kOutputColumns; j += kBlockColumns) {
                    const int x = static_cast<int>(blockIdx.x) * kOutputColumns + j;
                    if (x >= windowWidth) {
                        continue;
                    }
                    for (int c = 0; c < kColorChannels; ++c) {
                        float sum = 0.0f;
                        for (int k = 0; k < LowTaps; ++k) {
                            sum = __fmaf_rn(args.lowPassTable[q][c][k], lowRing[lowSlots[k]][c][j], sum);
                        }
                        for (int k = 0; k < HighTaps; ++k) {
                            sum = __fmaf_rn(args.highPassTable[q][c][k], highRing[highSlots[k]][c][j], sum);
                        }
                        outputRow[3 * (args.padLeft + x) + c] = sum;
                    }
                }
            }
        }
        __syncthreads();
        if (t == 0) {
            const int oldestLow = lowSlots[0];
            for (int j = 0; j + 1 < LowTaps; ++j) {
                lowSlots[j] = lowSlots[j + 1];
            }
            lowSlots[LowTaps - 1] = oldestLow;
            const int oldestHigh = highSlots[0];
            for (int j = 0; j + 1 < HighTaps; ++j) {
                highSlots[j] = highSlots[j + 1];
            }
            highSlots[HighTaps - 1] = oldestHigh;
        }
    }
}

unsigned int blocksFor(uint32_t count, unsigned int blockSize)
{
    return (count + blockSize - 1) / blockSize;
}

template <int LowTaps, int LowOffset>
void launchShape(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2, const float* ll,
                 const float* lh, const float* hl, const float* hh, const float* weights, float* output,
                 const ReconstructArgs& args, bool ditherEnabled, cudaStream_t stream)
{
    const dim3 block(kBlockColumns, 1);
    const dim3 grid(blocksFor(args.width, kBlockColumns), blocksFor(args.height, kBlockRows));
    if (ditherEnabled) {
        qis::gpu::launch<DitherReconstruct_kernel<LowTaps, LowOffset, 5, 2, true>>(
            grid, block, 0, stream, detail0, detail1, detail2, ll, lh, hl, hh, weights, output, args);
    } else {
        qis::gpu::launch<DitherReconstruct_kernel<LowTaps, LowOffset, 5, 2, false>>(
            grid, block, 0, stream, detail0, detail1, detail2, ll, lh, hl, hh, weights, output, args);
    }
}

} // namespace

void launchDitherReconstruct(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2, const float* ll,
                             const float* lh, const float* hl, const float* hh, const float* weights, float* output,
                             const ReconstructArgs& args, int lowTaps, int lowOffset, int highTaps, int highOffset,
                             bool ditherEnabled, cudaStream_t stream)
{
    if (!isSupportedFilterShape(lowTaps, lowOffset, highTaps, highOffset)) {
        throw std::invalid_argument("Unsupported filter kernels");
    }
    if (lowTaps == 5) {
        launchShape<5, 2>(detail0, detail1, detail2, ll, lh, hl, hh, weights, output, args, ditherEnabled, stream);
    } else {
        launchShape<4, 1>(detail0, detail1, detail2, ll, lh, hl, hh, weights, output, args, ditherEnabled, stream);
    }
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
