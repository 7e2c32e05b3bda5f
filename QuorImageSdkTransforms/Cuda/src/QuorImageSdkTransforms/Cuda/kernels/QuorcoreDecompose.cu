// The QUORCORE decomposition: the dithered base image and the detail its bands predict, by
// separable five-tap HF prediction filters.
#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreKernelSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

namespace {

// A block of 32 threads covers 32 x 32 base pixels, a column per thread.
constexpr int kBlockColumns = 32;
constexpr int kBlockRows = 32;
// Taps on each side of the current sample.
constexpr int kHalo = kHfPredictionTaps / 2;
constexpr int kStripColumns = kBlockColumns + 2 * kHalo;

// Walks the block's rows with a two-row halo above and below. Each row is dithered into a strip
// of 36 pixels (mirrored at the image border) and filtered horizontally; the horizontal results
// of the last five rows wait in rings, from which the row two above the newest is filtered
// vertically. The block writes the base pixels it covers to ll.
template <bool Dither>
__global__ void DitherDecompose_kernel(const int16_t* /*detail0*/, const int16_t* /*detail1*/,
                                       const int16_t* /*detail2*/, const uint16_t* base, float* ll, float* lh,
                                       float* hl, float* hh, const NoiseEntry* noise, const uint16_t* lineOffsets,
                                       DecomposeArgs args)
{
    QIS_SHARED(float, strip, [kStripColumns][kColorChannels]);
    // Horizontal high-pass (feeding LH and HH) and low-pass (feeding HL) results of five rows.
    QIS_SHARED(float, highRing, [kHfPredictionTaps][kColorChannels][kBlockColumns]);
    QIS_SHARED(float, lowRing, [kHfPredictionTaps][kColorChannels][kBlockColumns]);
    // slots[j] holds row newest - 4 + j; the newest row goes into slots[4].
    QIS_SHARED(int, slots, [kHfPredictionTaps]);

    const int t = static_cast<int>(threadIdx.x);
    const int width = static_cast<int>(args.width);
    const int height = static_cast<int>(args.height);
    const int firstColumn = static_cast<int>(blockIdx.x) * kBlockColumns;
    const int firstRow = static_cast<int>(blockIdx.y) * kBlockRows;
    const int endRow = min(firstRow + kBlockRows, height);
    const uint32_t basePitch = static_cast<uint32_t>(args.basePitch) / 2;
    const uint32_t bandPitch = 3 * args.width;

    if (t == 0) {
        for (int j = 0; j < kHfPredictionTaps; ++j) {
            slots[j] = j;
        }
    }
    int rowsRead = 0;
    for (int r = firstRow - kHalo; r < endRow + kHalo; ++r, ++rowsRead) {
        __syncthreads();
        const int row = mirrorIndex(r, height);
        const bool ownRow = r >= firstRow;
        for (int s = t; s < kStripColumns; s += kBlockColumns) {
            const int unmirrored = firstColumn - kHalo + s;
            const int column = mirrorIndex(unmirrored, width);
            float pixel[3];
            basePixel<Dither>(base + pitchedRowOffset(row, basePitch) + 3 * column, column, row, noise, lineOffsets,
                              args.dither, pixel);
            for (int c = 0; c < kColorChannels; ++c) {
                strip[s][c] = pixel[c];
            }
            // The halo belongs to the neighbouring blocks, which write it with the same values.
            if (ownRow && r < endRow && s >= kHalo && s < kHalo + kBlockColumns && unmirrored < width) {
                float* target = ll + pitchedRowOffset(row, bandPitch) + 3 * column;
                for (int c = 0; c < kColorChannels; ++c) {
                    target[c] = pixel[c];
                }
            }
        }
        __syncthreads();

        const int newest = slots[kHfPredictionTaps - 1];
        for (int c = 0; c < kColorChannels; ++c) {
            float high = 0.0f;
            float low = 0.0f;
            for (int k = 0; k < kHfPredictionTaps; ++k) {
                high = __fmaf_rn(args.highPassFilters[c][k], strip[t + k][c], high);
                low = __fmaf_rn(args.lowPassFilters[c][k], strip[t + k][c], low);
            }
            highRing[newest][c][t] = high;
            lowRing[newest][c][t] = low;
        }
        __syncthreads();

        const int x = firstColumn + t;
        if (rowsRead >= kHfPredictionTaps - 1 && x < width) {
            const int y = r - kHalo;
            const uint64_t at = pitchedRowOffset(y, bandPitch) + 3 * x;
            for (int c = 0; c < kColorChannels; ++c) {
                float lowOfHigh = 0.0f;
                float highOfLow = 0.0f;
                float highOfHigh = 0.0f;
                for (int j = 0; j < kHfPredictionTaps; ++j) {
                    const int slot = slots[j];
                    lowOfHigh = __fmaf_rn(args.lowPassFilters[c][j], highRing[slot][c][t], lowOfHigh);
                    highOfLow = __fmaf_rn(args.highPassFilters[c][j], lowRing[slot][c][t], highOfLow);
                    highOfHigh = __fmaf_rn(args.highPassFilters[c][j], highRing[slot][c][t], highOfHigh);
                }
                lh[at + c] = lowOfHigh;
                hl[at + c] = highOfLow;
                hh[at + c] = highOfHigh;
            }
        }
        __syncthreads();
        if (t == 0) {
            const int oldest = slots[0];
            for (int j = 0; j + 1 < kHfPredictionTaps; ++j) {
                slots[j] = slots[j + 1];
            }
            slots[kHfPredictionTaps - 1] = oldest;
        }
    }
}

unsigned int blocksFor(uint32_t count, unsigned int blockSize)
{
    return (count + blockSize - 1) / blockSize;
}

} // namespace

void launchDitherDecompose(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2, const uint16_t* base,
                           float* ll, float* lh, float* hl, float* hh, const NoiseEntry* noise,
                           const uint16_t* lineOffsets, const DecomposeArgs& args, bool ditherEnabled,
                           cudaStream_t stream)
{
    const dim3 block(kBlockColumns, 1);
    const dim3 grid(blocksFor(args.width, kBlockColumns), blocksFor(args.height, kBlockRows));
    if (ditherEnabled) {
        qis::gpu::launch<DitherDecompose_kernel<true>>(grid, block, 0, stream, detail0, detail1, detail2, base, ll, lh,
                                                       hl, hh, noise, lineOffsets, args);
    } else {
        qis::gpu::launch<DitherDecompose_kernel<false>>(grid, block, 0, stream, detail0, detail1, detail2, base, ll, lh,
                                                        hl, hh, noise, lineOffsets, args);
    }
}

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
