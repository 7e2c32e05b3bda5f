// Launch functions of the QUORCORE reconstruction kernels: the crop of the base image in the
// proxy modes, the dithering and detail prediction of the base image, the reconstruction of the
// full-resolution picture from the base image and the detail, and the mirrored overscan. Each
// enqueues its kernel on the given stream and returns without waiting; launch errors are left
// for the caller's launch check.
#pragma once

#include <cuda_runtime.h>

#include <cstddef>
#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

// Red, green and blue.
inline constexpr int kColorChannels = 3;
// Taps of an HF prediction filter.
inline constexpr int kHfPredictionTaps = 5;
// A two-phase reconstruction table: per output phase and channel, the taps from the sample
// `offset` positions before the current one on.
inline constexpr int kPolyphasePhases = 2;
inline constexpr int kPolyphaseColumns = 8;
using PolyphaseTable = float[kPolyphasePhases][kColorChannels][kPolyphaseColumns];
// Entries of the hyperplane weight table, for -radius to radius.
inline constexpr uint32_t kHyperplaneWeightCount = 65535;

// One inverse dithering noise entry, as the image core gives it.
struct NoiseEntry {
    int16_t red;
    int16_t green;
    int16_t blue;
};
static_assert(sizeof(NoiseEntry) == 6);

// What the dithering of a frame needs: the noise entry of base pixel (x, y) is
// noise[(x + frameOffset + lineOffsets[(y + lineOffsetStart) mod lineOffsetCount]) mod noiseCount].
struct DitherParams {
    uint32_t noiseCount;
    uint32_t lineOffsetCount;
    uint32_t lineOffsetStart;
    uint32_t frameOffset;
};

// The arguments of the decomposition, W x H base pixels.
struct DecomposeArgs {
    int32_t basePitch;                                        // bytes per base image row, 6 W
    uint32_t detailPitch;                                     // bytes per detail plane row, 2 W (not read)
    uint32_t width;                                           // W
    uint32_t height;                                          // H
    float highPassFilters[kColorChannels][kHfPredictionTaps]; // HF prediction, red, green, blue
    float lowPassFilters[kColorChannels][kHfPredictionTaps];  // HF prediction, red, green, blue
    DitherParams dither;
};
static_assert(sizeof(DecomposeArgs) == 152);
static_assert(offsetof(DecomposeArgs, detailPitch) == 4 && offsetof(DecomposeArgs, width) == 8 &&
              offsetof(DecomposeArgs, height) == 12);
static_assert(offsetof(DecomposeArgs, highPassFilters) == 16 && offsetof(DecomposeArgs, lowPassFilters) == 76);
static_assert(offsetof(DecomposeArgs, dither) == 136 && offsetof(DitherParams, lineOffsetCount) == 4 &&
              offsetof(DitherParams, lineOffsetStart) == 8 && offsetof(DitherParams, frameOffset) == 12);

// The arguments of the reconstruction. The source window and the pads are those of the output.
struct ReconstructArgs {
    uint32_t bandPitch;   // 6 W: half of it is the row pitch, in floats, of the four band images
    uint32_t detailPitch; // 2 W: half of it is the row pitch, in samples, of the detail planes
    uint32_t outputPitch; // bytes per output row
    uint32_t width;       // W
    uint32_t height;      // H
    int32_t srcLeft;
    int32_t srcTop;
    int32_t srcRight;
    int32_t srcBottom;
    int32_t padLeft;
    int32_t padTop;
    uint32_t weightCount; // entries of the hyperplane weight table
    float weightRadius;   // the table's entries run from -weightRadius to weightRadius
    float detailScale;    // factor of the detail coefficients
    PolyphaseTable highPassTable;
    PolyphaseTable lowPassTable;
};
static_assert(sizeof(ReconstructArgs) == 440);
static_assert(offsetof(ReconstructArgs, detailPitch) == 4 && offsetof(ReconstructArgs, outputPitch) == 8 &&
              offsetof(ReconstructArgs, width) == 12 && offsetof(ReconstructArgs, height) == 16);
static_assert(offsetof(ReconstructArgs, srcLeft) == 20 && offsetof(ReconstructArgs, srcTop) == 24 &&
              offsetof(ReconstructArgs, srcRight) == 28 && offsetof(ReconstructArgs, srcBottom) == 32 &&
              offsetof(ReconstructArgs, padLeft) == 36 && offsetof(ReconstructArgs, padTop) == 40);
static_assert(offsetof(ReconstructArgs, weightCount) == 44 && offsetof(ReconstructArgs, weightRadius) == 48 &&
              offsetof(ReconstructArgs, detailScale) == 52);
static_assert(offsetof(ReconstructArgs, highPassTable) == 56 && offsetof(ReconstructArgs, lowPassTable) == 248);

// The reconstruction filter shapes the kernels are built for: (low taps, low offset, high taps,
// high offset) = (5, 2, 5, 2) or (4, 1, 5, 2).
__host__ __device__ constexpr bool isSupportedFilterShape(int lowTaps, int lowOffset, int highTaps, int highOffset)
{
    return highTaps == 5 && highOffset == 2 && ((lowTaps == 5 && lowOffset == 2) || (lowTaps == 4 && lowOffset == 1));
}

// Converts the base pixels of the source window (srcLeft <= x < srcRight, srcTop <= y < srcBottom)
// to float RGB at (padLeft, padTop) of output, with the inverse dithering noise added and the sum
// clamped to 0 .. 8191 when dither is set. The base image has W x H pixels of three 16-bit
// samples; pitches in bytes.
void launchDitherCrop(const uint16_t* input, float* output, const NoiseEntry* noise, const uint16_t* lineOffsets,
                      int inputPitch, int outputPitch, int srcLeft, int srcTop, int srcRight, int srcBottom,
                      int padLeft, int padTop, const DitherParams& dither, bool ditherEnabled, int width, int height,
                      cudaStream_t stream);

// Writes the (dithered) base image to ll and the detail each band predicts from it to lh
// (vertical low-pass of the horizontal high-pass), hl (vertical high-pass of the horizontal
// low-pass) and hh (high-pass both ways); each image has W x H pixels of three floats in rows of
// 3 W floats. The detail planes are not read.
void launchDitherDecompose(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2, const uint16_t* base,
                           float* ll, float* lh, float* hl, float* hh, const NoiseEntry* noise,
                           const uint16_t* lineOffsets, const DecomposeArgs& args, bool ditherEnabled,
                           cudaStream_t stream);

// Synthesises the output window from the base image ll and the detail coefficients of the three
// planes, coloured with the predictions lh, hl and hh and the hyperplane weights. Throws
// std::invalid_argument "Unsupported filter kernels" for a shape isSupportedFilterShape refuses,
// before launching. The dither flag selects an instance; it does not change the result.
void launchDitherReconstruct(const int16_t* detail0, const int16_t* detail1, const int16_t* detail2, const float* ll,
                             const float* lh, const float* hl, const float* hh, const float* weights, float* output,
                             const ReconstructArgs& args, int lowTaps, int lowOffset, int highTaps, int highOffset,
                             bool ditherEnabled, cudaStream_t stream);

// Fills the padLeft first and padRight last columns of each of the height rows of an RGB float
// image (pitch in floats) by mirroring the columns next to them, without repeating the edge.
void launchOverscanSide(float* image, int pitch, int width, int height, int padLeft, int padRight, cudaStream_t stream);

// Fills the padTop first and padBottom last rows of an RGB float image (pitch in floats) by
// mirroring whole rows, without repeating the edge row.
void launchOverscanTop(float* image, int pitch, int height, int padTop, int padBottom, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
