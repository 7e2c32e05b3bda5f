#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerSampling.h"

#include "gpu_portable.h"

#include <cstdint>
#include <type_traits>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

using Common::AfaScaler::AfaScaler_data;
using Common::AfaScaler::CudaConversionMatrix;

namespace {

// The grain values of the renoise patch are in 1/256ths.
constexpr float kNormNoise = 1.0f / 256.0f;
// The chroma offset of YCbCr samples.
constexpr float kChromaOffset = 32768.0f;
// The largest index of the luma-indexed tables.
constexpr int kLastCodeValue = 65535;

// The 9 taps of the smooth and texture banks of luma (index 0) and chroma (index 1).
struct BankTaps {
    const float* smooth[2];
    const float* texture[2];
};

__device__ __forceinline__ uint32_t scramble(uint32_t u)
{
    u *= 1025u;
    u ^= u >> 6;
    u *= 9u;
    u ^= u >> 11;
    u *= 32769u;
    return u;
}

__device__ __forceinline__ float absoluteDistance(int64_t a, int64_t b)
{
    return static_cast<float>(a < b ? b - a : a - b);
}

// Adds the grain of position (row, column) and the frame to a luma value, scaled by the renoise
// level of that value; the result is not negative.
__device__ __forceinline__ float renoise(float value, int64_t row, int64_t column, const AfaScaler_data& data,
                                         const RenoiseLuts& luts)
{
    const uint32_t a = __float_as_uint(absoluteDistance(row, data.windowY) + 0.5f);
    const uint32_t b = __float_as_uint(absoluteDistance(column, data.windowX) + 0.5f);
    const uint32_t f = __float_as_uint(static_cast<float>(data.frameNumber));
    const uint32_t k = scramble(scramble(a) ^ b ^ scramble(f));
    const float uniform = __uint_as_float(0x3F800000u | (k & 0x7FFFFFu)) - 1.0f;
    const int i = truncateToInt(uniform * 2047.0f);
    const float grain = tex1Dfetch<float>(luts.renoisePatch, i >> 1) * static_cast<float>(2 * (i & 1) - 1) * kNormNoise;
    const int codeValue = min(max(truncateToInt(value + 0.5f), 0), kLastCodeValue);
    const float level = tex1Dfetch<float>(luts.lumaRenoiseLut, codeValue);
    return fmaxf(value + grain * (data.renoiseLevel * level), 0.0f);
}

// The input sample at a reflected (row, column), which lies inside the image, converted to YCbCr and
// renoised as the flags say.
template <int kChannels, bool kRenoise, bool kToYcbcr>
__device__ __forceinline__ void loadSample(const AfaScaler_data& data, const RenoiseLuts& luts,
                                           const CudaConversionMatrix& rgbToYcbcr, int64_t row, int64_t column,
                                           float (&sample)[kChannels])
{
    const auto* values = reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(data.input) +
                                                        static_cast<uint64_t>(row) * data.inputPitch) +
                         static_cast<uint64_t>(column) * kChannels;
    for (int c = 0; c < kChannels; ++c) {
        sample[c] = values[c];
    }
    if constexpr (kChannels == 3 && kToYcbcr) {
        const float* m = rgbToYcbcr.elements;
        const float red = sample[0];
        const float green = sample[1];
        const float blue = sample[2];
        sample[0] = m[0] * red + m[1] * green + m[2] * blue;
        sample[1] = kChromaOffset + m[3] * red + m[4] * green + m[5] * blue;
        sample[2] = kChromaOffset + m[6] * red + m[7] * green + m[8] * blue;
    }
    if constexpr (kRenoise) {
        sample[0] = renoise(sample[0], row, column, data, luts);
    }
}

// Filters 9 samples with one phase of the banks: the smooth sum, or, adaptively, a blend of the
// smooth and texture sums by the luma range against the noise sigma of the centre value.
template <int kChannels, bool kAdaptive>
__device__ __forceinline__ void filterTaps(const float (&samples)[kScaleTaps][kChannels], const BankTaps& taps,
                                           cudaTextureObject_t noiseSigmaLut, float (&result)[kChannels])
{
    float smoothSum[kChannels];
    float textureSum[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        smoothSum[c] = 0.0f;
        textureSum[c] = 0.0f;
    }
    for (int t = 0; t < kScaleTaps; ++t) {
        for (int c = 0; c < kChannels; ++c) {
            const int bank = c == 0 ? 0 : 1;
            smoothSum[c] += taps.smooth[bank][t] * samples[t][c];
            if constexpr (kAdaptive) {
                textureSum[c] += taps.texture[bank][t] * samples[t][c];
            }
        }
    }
    if constexpr (!kAdaptive) {
        for (int c = 0; c < kChannels; ++c) {
            result[c] = smoothSum[c];
        }
    } else {
        float highest = 0.0f;
        float lowest = 1000000.0f;
        for (int t = 0; t < kScaleTaps; ++t) {
            highest = fmaxf(highest, samples[t][0]);
            lowest = fminf(lowest, samples[t][0]);
        }
        const float range = highest - lowest;
        const int noiseIndex = min(max(truncateToInt(samples[4][0] + 0.5f), 0), kLastCodeValue);
        for (int c = 0; c < kChannels; ++c) {
            float weight = range * tex1Dfetch<float>(noiseSigmaLut, 3 * noiseIndex + c) - 0.5f;
            weight = fminf(fmaxf(weight, 0.0f), 8.0f);
            result[c] = ((8.0f - weight) * smoothSum[c] + weight * textureSum[c]) * 0.125f;
        }
    }
}

// A scale stage's shared memory: the span of input columns the block loads (in the shared variant),
// its last output row, and the vertical taps of the current output row for each bank. One variable,
// so that every kernel holds all of it under nvcc too, as it does under the CPU stand-in; aligned
// to 16 bytes, where nvcc places it, so that both count the same bytes.
struct __align__(16) ScaleShared
{
    int xBegin;
    int xEnd;
    int yEnd;
    float sFilterYLuma[kScaleTaps];
    float tdFilterYLuma[kScaleTaps];
    float sFilterYColor[kScaleTaps];
    float tdFilterYColor[kScaleTaps];
};

// One stage over a tile of block-width output columns by up to 64 rows. Each thread keeps the 9
// coefficients of its column's phase and a ring of the last 9 horizontally filtered input rows;
// the rows advance with the output row's centre, so each input row is filtered once per block.
// `shared` is the block's, declared by the kernel.
template <int kChannels, bool kAdaptive, bool kRenoise, bool kToYcbcr, bool kToRgb, bool kShared>
__device__ __forceinline__ void
scaleStage(ScaleShared& shared, const AfaScaler_data& data, const RenoiseLuts& luts, const BankTaps& hBanks,
           const BankTaps& vBanks, const CudaConversionMatrix& rgbToYcbcr, const CudaConversionMatrix& ycbcrToRgb)
{
    constexpr int kBlockWidth = kChannels == 1 ? kMonoBlockWidth : kColorBlockWidth;
    constexpr int kBanks = kChannels == 1 ? 1 : 2;
    int& xBegin = shared.xBegin;
    int& xEnd = shared.xEnd;
    int& yEnd = shared.yEnd;
    float(&sFilterYLuma)[kScaleTaps] = shared.sFilterYLuma;
    float(&tdFilterYLuma)[kScaleTaps] = shared.tdFilterYLuma;
    float(&sFilterYColor)[kScaleTaps] = shared.sFilterYColor;
    float(&tdFilterYColor)[kScaleTaps] = shared.tdFilterYColor;

    const int tx = static_cast<int>(threadIdx.x);
    const int x = static_cast<int>(blockIdx.x) * kBlockWidth + tx;
    const int y0 = static_cast<int>(kScaleTileRows * blockIdx.y);
    if (tx == 0) {
        yEnd = min(y0 + static_cast<int>(kScaleTileRows), data.outputHeight);
    }
    const SamplePosition column = samplePosition(static_cast<float>(x) * data.ratioX + data.phaseX);
    float hSmooth[kBanks][kScaleTaps];
    float hTexture[kBanks][kScaleTaps];
    for (int b = 0; b < kBanks; ++b) {
        for (int t = 0; t < kScaleTaps; ++t) {
            hSmooth[b][t] = hBanks.smooth[b][kScaleTaps * column.phase + t];
            hTexture[b][t] = kAdaptive ? hBanks.texture[b][kScaleTaps * column.phase + t] : 0.0f;
        }
    }
    const BankTaps hTaps{{hSmooth[0], hSmooth[kBanks - 1]}, {hTexture[0], hTexture[kBanks - 1]}};
    const BankTaps vTaps{{sFilterYLuma, sFilterYColor}, {tdFilterYLuma, tdFilterYColor}};
    // Only the shared variant reads the span's ends, and it runs only on grids whose positions stay
    // below 2^22; in the direct variant a centre may be the int maximum, past which an end would lie.
    if constexpr (kShared) {
        if (tx == 0) {
            xBegin = column.centre - 4;
        }
        if (tx == kBlockWidth - 1) {
            xEnd = column.centre + 4;
        }
    }
    __syncthreads();
    if (y0 >= yEnd) {
        return;
    }

    float* localMemoryCache = kShared ? qis::gpu::dynamicShared<float>() : nullptr;
    // Filters input row `row` horizontally into `filtered`. Rows and columns are formed in 64 bits:
    // a centre may be the int maximum, to which positions at and beyond 2^31 saturate.
    const auto filterRow = [&](int64_t row, float(&filtered)[kChannels]) {
        const int64_t sourceRow = reflectIndex(row, data.inputHeight);
        float samples[kScaleTaps][kChannels];
        if constexpr (kShared) {
            __syncthreads();
            const int span = xEnd - xBegin;
            for (int j = tx; j <= span; j += kBlockWidth) {
                float sample[kChannels];
                loadSample<kChannels, kRenoise, kToYcbcr>(data, luts, rgbToYcbcr, sourceRow,
                                                          reflectIndex(xBegin + j, data.inputWidth), sample);
                for (int c = 0; c < kChannels; ++c) {
                    localMemoryCache[kChannels * j + c] = sample[c];
                }
            }
            __syncthreads();
            const int first = column.centre - 4 - xBegin;
            for (int t = 0; t < kScaleTaps; ++t) {
                for (int c = 0; c < kChannels; ++c) {
                    samples[t][c] = localMemoryCache[kChannels * (first + t) + c];
                }
            }
        } else {
            for (int t = 0; t < kScaleTaps; ++t) {
                loadSample<kChannels, kRenoise, kToYcbcr>(data, luts, rgbToYcbcr, sourceRow,
                                                          reflectIndex(int64_t{column.centre} - 4 + t, data.inputWidth),
                                                          samples[t]);
            }
        }
        filterTaps<kChannels, kAdaptive>(samples, hTaps, luts.noiseSigmaLut, filtered);
    };

    float ring[kScaleTaps][kChannels];
    int ringPosition = 0;
    int row = truncateToInt(roundf(static_cast<float>(y0) * data.ratioY + data.phaseY)) - kScaleTaps;
    for (int y = y0; y < yEnd; ++y) {
        const SamplePosition source = samplePosition(static_cast<float>(y) * data.ratioY + data.phaseY);
        __syncthreads();
        if (tx < kScaleTaps) {
            const int tap = kScaleTaps * source.phase + tx;
            sFilterYLuma[tx] = vBanks.smooth[0][tap];
            if constexpr (kAdaptive) {
                tdFilterYLuma[tx] = vBanks.texture[0][tap];
            }
            if constexpr (kBanks == 2) {
                sFilterYColor[tx] = vBanks.smooth[1][tap];
                if constexpr (kAdaptive) {
                    tdFilterYColor[tx] = vBanks.texture[1][tap];
                }
            }
        }
        __syncthreads();
        // Only the last 9 rows are read: when the centre moves further, as at a large vertical
        // ratio, the ring is filled afresh from centre - 4 rather than with every row passed over,
        // so that a tile costs its output rows, not the input rows between them. The same for
        // every thread of the block, as the barriers of the shared variant need.
        if (int64_t{row} < int64_t{source.centre} - kScaleTaps) {
            row = source.centre - kScaleTaps;
        }
        while (row < source.centre) {
            ++row;
            filterRow(int64_t{row} + 4, ring[ringPosition]);
            ringPosition = ringPosition == kScaleTaps - 1 ? 0 : ringPosition + 1;
        }
        // The ring holds rows centre - 4 .. centre + 4, the oldest at ringPosition.
        float rows[kScaleTaps][kChannels];
        for (int t = 0; t < kScaleTaps; ++t) {
            const int entry = (ringPosition + t) % kScaleTaps;
            for (int c = 0; c < kChannels; ++c) {
                rows[t][c] = ring[entry][c];
            }
        }
        float result[kChannels];
        filterTaps<kChannels, kAdaptive>(rows, vTaps, luts.noiseSigmaLut, result);
        if constexpr (kChannels == 3 && kToRgb) {
            const float* n = ycbcrToRgb.elements;
            const float luma = result[0];
            const float cb = result[1] - kChromaOffset;
            const float cr = result[2] - kChromaOffset;
            result[0] = n[0] * luma + n[1] * cb + n[2] * cr;
            result[1] = n[3] * luma + n[4] * cb + n[5] * cr;
            result[2] = n[6] * luma + n[7] * cb + n[8] * cr;
        }
        if (x < data.outputWidth) {
            const int outputRow = data.flipVertical ? data.outputHeight - 1 - y : y;
            const int outputColumn = data.flopHorizontal ? data.outputWidth - 1 - x : x;
            float* target = reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(data.output) +
                                                     static_cast<uint64_t>(outputRow) * data.outputPitch) +
                            static_cast<uint64_t>(outputColumn) * kChannels;
            for (int c = 0; c < kChannels; ++c) {
                target[c] = result[c];
            }
        }
    }
}

} // namespace

// The scale kernels keep the names under which the module's device code is known.
// NOLINTBEGIN(readability-identifier-naming)

// One channel: banks of luma only.
template <typename TSample, bool kAdaptive, bool kRenoise, bool kShared>
__global__ void scale_kernel(AfaScaler_data data, RenoiseLuts renoiseLuts, const float* hSmoothLuma,
                             const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma)
{
    static_assert(std::is_same_v<TSample, float>);
    const BankTaps hBanks{{hSmoothLuma, hSmoothLuma}, {hTextureLuma, hTextureLuma}};
    const BankTaps vBanks{{vSmoothLuma, vSmoothLuma}, {vTextureLuma, vTextureLuma}};
    QIS_SHARED(ScaleShared, shared);
    scaleStage<1, kAdaptive, kRenoise, false, false, kShared>(shared, data, renoiseLuts, hBanks, vBanks,
                                                              CudaConversionMatrix{}, CudaConversionMatrix{});
}

// Three channels: luma banks for Y, chroma banks for Cb and Cr.
template <typename TSample, bool kAdaptive, bool kRenoise, bool kToYcbcr, bool kToRgb, bool kShared>
__global__ void scale_kernel(AfaScaler_data data, RenoiseLuts renoiseLuts, const float* hSmoothLuma,
                             const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma,
                             const float* hSmoothChroma, const float* hTextureChroma, const float* vSmoothChroma,
                             const float* vTextureChroma, CudaConversionMatrix rgbToYcbcr,
                             CudaConversionMatrix ycbcrToRgb)
{
    static_assert(std::is_same_v<TSample, float3>);
    const BankTaps hBanks{{hSmoothLuma, hSmoothChroma}, {hTextureLuma, hTextureChroma}};
    const BankTaps vBanks{{vSmoothLuma, vSmoothChroma}, {vTextureLuma, vTextureChroma}};
    QIS_SHARED(ScaleShared, shared);
    scaleStage<3, kAdaptive, kRenoise, kToYcbcr, kToRgb, kShared>(shared, data, renoiseLuts, hBanks, vBanks, rgbToYcbcr,
                                                                  ycbcrToRgb);
}

// NOLINTEND(readability-identifier-naming)

namespace {

using MonoScaleKernel = void (*)(AfaScaler_data, RenoiseLuts, const float*, const float*, const float*, const float*);
using ColorScaleKernel = void (*)(AfaScaler_data, RenoiseLuts, const float*, const float*, const float*, const float*,
                                  const float*, const float*, const float*, const float*, CudaConversionMatrix,
                                  CudaConversionMatrix);

// The instance of each flag combination, picked out of the two kernel templates by its type.
template <bool kAdaptive, bool kRenoise, bool kShared>
constexpr MonoScaleKernel kMonoScaleKernel = &scale_kernel<float, kAdaptive, kRenoise, kShared>;
template <bool kAdaptive, bool kRenoise, bool kToYcbcr, bool kToRgb, bool kShared>
constexpr ColorScaleKernel kColorScaleKernel = &scale_kernel<float3, kAdaptive, kRenoise, kToYcbcr, kToRgb, kShared>;

template <bool... kFlags>
struct FlagSet {
};

// Calls launch with the FlagSet of the given run-time flags, so that each combination names its
// own kernel instance.
template <bool... kKnown, typename Launch>
void withFlags(Launch&& launch)
{
    launch(FlagSet<kKnown...>{});
}

template <bool... kKnown, typename Launch, typename... Rest>
void withFlags(Launch&& launch, bool flag, Rest... rest)
{
    if (flag) {
        withFlags<kKnown..., true>(launch, rest...);
    } else {
        withFlags<kKnown..., false>(launch, rest...);
    }
}

bool cachesSpan(const ScaleLaunchGeometry& geometry, SpanReads reads)
{
    return reads == SpanReads::Shared && geometry.sharedSpan;
}

} // namespace

void afaScaleMono(const AfaScaler_data& data, const RenoiseLuts& renoiseLuts, const float* hSmoothLuma,
                  const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma, cudaStream_t stream)
{
    afaScaleMono(data, renoiseLuts, hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma, SpanReads::Shared, stream);
}

void afaScaleMono(const AfaScaler_data& data, const RenoiseLuts& renoiseLuts, const float* hSmoothLuma,
                  const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma, SpanReads reads,
                  cudaStream_t stream)
{
    const ScaleLaunchGeometry geometry = monoLaunchGeometry(data);
    const bool shared = cachesSpan(geometry, reads);
    withFlags(
        [&]<bool kAdaptive, bool kRenoise, bool kShared>(FlagSet<kAdaptive, kRenoise, kShared>) {
            qis::gpu::launch<kMonoScaleKernel<kAdaptive, kRenoise, kShared>>(
                geometry.grid, geometry.block, kShared ? geometry.sharedBytes : 0, stream, data, renoiseLuts,
                hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma);
        },
        data.adaptive != 0, data.renoiseLevel > 0.0f, shared);
}

void afaScaleColor(const AfaScaler_data& data, const RenoiseLuts& renoiseLuts, const float* hSmoothLuma,
                   const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma,
                   const float* hSmoothChroma, const float* hTextureChroma, const float* vSmoothChroma,
                   const float* vTextureChroma, const CudaConversionMatrix& rgbToYcbcr,
                   const CudaConversionMatrix& ycbcrToRgb, cudaStream_t stream)
{
    afaScaleColor(data, renoiseLuts, hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma, hSmoothChroma,
                  hTextureChroma, vSmoothChroma, vTextureChroma, rgbToYcbcr, ycbcrToRgb, SpanReads::Shared, stream);
}

void afaScaleColor(const AfaScaler_data& data, const RenoiseLuts& renoiseLuts, const float* hSmoothLuma,
                   const float* hTextureLuma, const float* vSmoothLuma, const float* vTextureLuma,
                   const float* hSmoothChroma, const float* hTextureChroma, const float* vSmoothChroma,
                   const float* vTextureChroma, const CudaConversionMatrix& rgbToYcbcr,
                   const CudaConversionMatrix& ycbcrToRgb, SpanReads reads, cudaStream_t stream)
{
    const ScaleLaunchGeometry geometry = colorLaunchGeometry(data);
    const bool shared = cachesSpan(geometry, reads);
    withFlags(
        [&]<bool kAdaptive, bool kRenoise, bool kToYcbcr, bool kToRgb, bool kShared>(
            FlagSet<kAdaptive, kRenoise, kToYcbcr, kToRgb, kShared>) {
            qis::gpu::launch<kColorScaleKernel<kAdaptive, kRenoise, kToYcbcr, kToRgb, kShared>>(
                geometry.grid, geometry.block, kShared ? geometry.sharedBytes : 0, stream, data, renoiseLuts,
                hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma, hSmoothChroma, hTextureChroma, vSmoothChroma,
                vTextureChroma, rgbToYcbcr, ycbcrToRgb);
        },
        data.adaptive != 0, data.renoiseLevel > 0.0f, data.toYcbcr != 0, data.toRgb != 0, shared);
}

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
