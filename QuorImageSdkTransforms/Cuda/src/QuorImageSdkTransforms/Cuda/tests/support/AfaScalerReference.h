// A slow CPU reference of one AfaScaler stage, computed per output sample: the 9 x 9 input samples
// around its source position, filtered horizontally then vertically, with no ring and no cache.
#pragma once

#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerData.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerSampling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace TestSupport {

using QuorImageSdkTransforms::Common::AfaScaler::AfaScaler_data;
using QuorImageSdkTransforms::Common::AfaScaler::CudaConversionMatrix;

// The eight banks of a stage, each 32 phases of 9 taps: smooth and texture, luma and chroma.
struct StageBanks {
    // Each bank holds 288 floats, 32 phases of 9 taps. Tap t of phase p is at 9 * p + t.
    std::vector<float> hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma;
    std::vector<float> hSmoothChroma, hTextureChroma, vSmoothChroma, vTextureChroma;
};

// The renoise tables as the kernels read them.
struct RenoiseTables {
    // Indexed 3 * n + channel, where n is the clamped code value of the centre luma.
    std::vector<float> noiseSigma; // 3 x 65536
    // Indexed i >> 1 with i at most 2046, so entries 0 to 1023 are used.
    std::vector<float> patch;      // 1024
    // Indexed by the clamped code value 0 to 65535 of the sample being renoised.
    std::vector<float> lumaLevel;  // 65536
};

// The same seed always gives the same values, so references and kernels can be fed identical data.
inline std::vector<float> randomValues(size_t count, float low, float high, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(low, high);
    std::vector<float> values(count);
    for (float& value : values) {
        value = distribution(generator);
    }
    return values;
}

inline StageBanks randomBanks(uint32_t seed)
{
    // Bank k of a stage uses seed * 16 + k, so the eight banks get different values.
    const auto bank = [&](uint32_t k) { return randomValues(288, -0.1f, 0.3f, seed * 16 + k); };
    return {bank(0), bank(1), bank(2), bank(3), bank(4), bank(5), bank(6), bank(7)};
}

// Every phase passes its centre sample unchanged.
inline StageBanks unityBanks()
{
    std::vector<float> unity(288, 0.0f);
    for (size_t p = 0; p < 32; ++p) {
        // Tap 4 is the middle of taps 0 to 8, which load at centre - 4 + t, so each phase returns
        // the centre sample.
        unity[9 * p + 4] = 1.0f;
    }
    return {unity, unity, unity, unity, unity, unity, unity, unity};
}

inline RenoiseTables randomRenoiseTables(uint32_t seed)
{
    return {randomValues(3 * 65536, 0.0f, 2.0e-4f, seed), randomValues(1024, -128.0f, 128.0f, seed + 1),
            randomValues(65536, 0.0f, 100.0f, seed + 2)};
}

namespace afaReference {

// Mixes the bits with wrapping 32-bit multiplies and xor-shifts.
inline uint32_t scramble(uint32_t u)
{
    u *= 1025u;
    u ^= u >> 6;
    u *= 9u;
    u ^= u >> 11;
    u *= 32769u;
    return u;
}

inline int clampedCodeValue(float value)
{
    // Adds 0.5 and truncates, then clamps to 0 to 65535. For example, 2.5 gives 3, and -0.4 gives
    // trunc(0.1) = 0.
    const float truncated = std::trunc(value + 0.5f);
    return truncated < 0.0f ? 0 : truncated > 65535.0f ? 65535 : static_cast<int>(truncated);
}

inline float renoise(float v, int64_t row, int64_t column, const AfaScaler_data& data, const RenoiseTables& tables)
{
    // The hash keys come from the bit patterns of the distances of the reflected row and column
    // from the window origin, plus 0.5, and of the frame number.
    const auto a = std::bit_cast<uint32_t>(static_cast<float>(std::llabs(row - data.windowY)) + 0.5f);
    const auto b = std::bit_cast<uint32_t>(static_cast<float>(std::llabs(column - data.windowX)) + 0.5f);
    const auto f = std::bit_cast<uint32_t>(static_cast<float>(data.frameNumber));
    const uint32_t k = scramble(scramble(a) ^ b ^ scramble(f));
    // Putting the low 23 bits of k into the mantissa of a float in [1, 2) and subtracting 1 gives
    // w in [0, 1).
    const float w = std::bit_cast<float>(0x3F800000u | (k & 0x7FFFFFu)) - 1.0f;
    const auto i = static_cast<int>(w * 2047.0f);
    // The low bit of i picks the sign: odd i adds the patch value, even i subtracts it.
    const float grain = tables.patch[static_cast<size_t>(i >> 1)] * static_cast<float>(2 * (i & 1) - 1) * 0.00390625f;
    const float level = tables.lumaLevel[static_cast<size_t>(clampedCodeValue(v))];
    // Negative results are clamped to 0.
    return std::max(v + grain * (data.renoiseLevel * level), 0.0f);
}

// Filters nine values of C channels with phase `phase` of the banks (channel 0 luma, others chroma).
template <int kChannels>
std::array<float, kChannels> filterNine(const std::array<std::array<float, kChannels>, 9>& s,
                                        const std::vector<float>& smoothLuma, const std::vector<float>& textureLuma,
                                        const std::vector<float>& smoothChroma, const std::vector<float>& textureChroma,
                                        int phase, bool adaptive, const RenoiseTables& tables)
{
    std::array<float, kChannels> smooth{};
    std::array<float, kChannels> texture{};
    for (int c = 0; c < kChannels; ++c) {
        const std::vector<float>& sBank = c == 0 ? smoothLuma : smoothChroma;
        const std::vector<float>& tBank = c == 0 ? textureLuma : textureChroma;
        for (size_t t = 0; t < 9; ++t) {
            smooth[c] += sBank[9 * static_cast<size_t>(phase) + t] * s[t][c];
            texture[c] += tBank[9 * static_cast<size_t>(phase) + t] * s[t][c];
        }
    }
    // Without adaptive filtering only the smooth result is used.
    if (!adaptive) {
        return smooth;
    }
    // The luma range of the nine inputs drives the blend between smooth and texture.
    float highest = 0.0f;
    float lowest = 1000000.0f;
    for (size_t t = 0; t < 9; ++t) {
        highest = std::max(highest, s[t][0]);
        lowest = std::min(lowest, s[t][0]);
    }
    const size_t n = static_cast<size_t>(clampedCodeValue(s[4][0]));
    std::array<float, kChannels> result{};
    for (int c = 0; c < kChannels; ++c) {
        // The weight w lies in [0, 8]. w = 0 gives pure smooth and w = 8 pure texture. With w = 2
        // the result is (6 * smooth + 2 * texture) / 8.
        const float w =
            std::clamp((highest - lowest) * tables.noiseSigma[3 * n + static_cast<size_t>(c)] - 0.5f, 0.0f, 8.0f);
        result[c] = ((8.0f - w) * smooth[c] + w * texture[c]) * 0.125f;
    }
    return result;
}

} // namespace afaReference

// The stage of `data` (its flags included; renoise when renoiseLevel > 0) over `input`, rows of
// data.inputPitch bytes; the result has tight rows of outputWidth x C floats.
template <int kChannels>
std::vector<float> referenceScale(const AfaScaler_data& data, const std::vector<float>& input, const StageBanks& banks,
                                  const RenoiseTables& tables, const CudaConversionMatrix& rgbToYcbcr = {},
                                  const CudaConversionMatrix& ycbcrToRgb = {})
{
    using Pixel = std::array<float, kChannels>;
    using QuorImageSdkTransforms::Cuda::AfaScaler::reflectIndex;
    using QuorImageSdkTransforms::Cuda::AfaScaler::samplePosition;
    const bool adaptive = data.adaptive != 0;
    // inputPitch is in bytes, so a row spans inputPitch / 4 floats.
    const size_t rowFloats = data.inputPitch / sizeof(float);
    const auto load = [&](int64_t row, int64_t column) {
        // Positions outside the input are reflected back in, so every 9 x 9 window reads valid
        // samples.
        const int64_t r = reflectIndex(row, data.inputHeight);
        const int64_t c = reflectIndex(column, data.inputWidth);
        Pixel p{};
        for (int k = 0; k < kChannels; ++k) {
            p[k] = input[static_cast<size_t>(r) * rowFloats + static_cast<size_t>(c) * kChannels + k];
        }
        if constexpr (kChannels == 3) {
            // Converts to YCbCr, with chroma offset by 32768, before filtering.
            if (data.toYcbcr) {
                const float* m = rgbToYcbcr.elements;
                p = {m[0] * p[0] + m[1] * p[1] + m[2] * p[2], 32768.0f + m[3] * p[0] + m[4] * p[1] + m[5] * p[2],
                     32768.0f + m[6] * p[0] + m[7] * p[1] + m[8] * p[2]};
            }
        }
        // Renoise touches luma only, after any conversion, keyed by the reflected position.
        if (data.renoiseLevel > 0.0f) {
            p[0] = afaReference::renoise(p[0], r, c, data, tables);
        }
        return p;
    };
    const StageBanks& b = banks;
    std::vector<float> output(static_cast<size_t>(data.outputWidth) * data.outputHeight * kChannels);
    for (int y = 0; y < data.outputHeight; ++y) {
        // samplePosition splits the source position y * ratioY + phaseY into a centre sample and a
        // filter phase.
        const auto py = samplePosition(static_cast<float>(y) * data.ratioY + data.phaseY);
        for (int x = 0; x < data.outputWidth; ++x) {
            const auto px = samplePosition(static_cast<float>(x) * data.ratioX + data.phaseX);
            std::array<Pixel, 9> rows{};
            // Each of the nine rows around the centre is filtered horizontally, then the nine
            // results are filtered vertically.
            for (int v = 0; v < 9; ++v) {
                std::array<Pixel, 9> samples{};
                for (int t = 0; t < 9; ++t) {
                    samples[t] = load(int64_t{py.centre} - 4 + v, int64_t{px.centre} - 4 + t);
                }
                rows[v] = afaReference::filterNine<kChannels>(samples, b.hSmoothLuma, b.hTextureLuma, b.hSmoothChroma,
                                                              b.hTextureChroma, px.phase, adaptive, tables);
            }
            Pixel result = afaReference::filterNine<kChannels>(rows, b.vSmoothLuma, b.vTextureLuma, b.vSmoothChroma,
                                                               b.vTextureChroma, py.phase, adaptive, tables);
            if constexpr (kChannels == 3) {
                if (data.toRgb) {
                    const float* n = ycbcrToRgb.elements;
                    // The chroma offset is removed before the conversion back to RGB.
                    const float cb = result[1] - 32768.0f;
                    const float cr = result[2] - 32768.0f;
                    result = {n[0] * result[0] + n[1] * cb + n[2] * cr, n[3] * result[0] + n[4] * cb + n[5] * cr,
                              n[6] * result[0] + n[7] * cb + n[8] * cr};
                }
            }
            // Flip and flop mirror only where the result is written. Sampling still uses the
            // unmirrored x and y.
            const int row = data.flipVertical ? data.outputHeight - 1 - y : y;
            const int column = data.flopHorizontal ? data.outputWidth - 1 - x : x;
            for (int k = 0; k < kChannels; ++k) {
                // Output rows are tight: outputWidth * kChannels floats, with no pitch.
                output[(static_cast<size_t>(row) * data.outputWidth + column) * kChannels + k] = result[k];
            }
        }
    }
    return output;
}

} // namespace TestSupport
