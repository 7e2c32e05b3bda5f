// A CPU reference of the Sarn2 denoising kernel, written from its description, site by site.
#pragma once

#include "QuorImageSdkTransforms/Common/Denoise/SarnKernelParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TestSupport::SarnReference {

using QuorImageSdkTransforms::Common::Denoise::Sarn2KernelParams;

// A frame of 16-bit samples whose rows lie pitch samples apart.
struct Frame {
    int width;
    int height;
    // Measured in samples, not bytes; pitchBytes converts it.
    int pitch;
    std::vector<uint16_t> samples;

    // Allocates pitch * h samples, so the padding between width and pitch in each row is also set
    // to fill.
    Frame(int w, int h, int p, uint16_t fill = 0)
        : width(w)
        , height(h)
        , pitch(p)
        , samples(static_cast<size_t>(p) * h, fill)
    {
    }
    // No bounds check; callers test inside() first, and the index is y * pitch + x.
    uint16_t& at(int x, int y) { return samples[static_cast<size_t>(y) * pitch + x]; }
    uint16_t at(int x, int y) const { return samples[static_cast<size_t>(y) * pitch + x]; }
    // Two bytes per sample, so a pitch of 10 samples is 20 bytes.
    uint64_t pitchBytes() const { return 2 * static_cast<uint64_t>(pitch); }
};

inline bool inside(const Frame& frame, int x, int y)
{
    return x >= 0 && x < frame.width && y >= 0 && y < frame.height;
}

// The column and row offsets in the quad of the first green, second green, red and blue site.
struct QuadLayout {
    int pattern;
    int g1x, g1y, g2x, g2y, rx, ry, bx, by;
};
// Indexed by pattern, which matches each entry's position; for example, rggb puts red at (0,0),
// the greens at (1,0) and (0,1), and blue at (1,1).
inline constexpr QuadLayout kLayouts[] = {
    {0, 0, 0, 1, 1, 1, 0, 0, 1}, // grbg
    {1, 0, 0, 1, 1, 0, 1, 1, 0}, // gbrg
    {2, 1, 0, 0, 1, 0, 0, 1, 1}, // rggb
    {3, 1, 0, 0, 1, 1, 1, 0, 0}, // bggr
};

// What Sarn2 did with a sample.
enum class Sarn2Branch { Unchanged, TemporalBlend, SpatialAverage };

// Sarn2, site by site; samples outside complete quads keep the input. branches, when given,
// receives what was done with each sample, row by row.
inline Frame sarn2Reference(const Frame& input, const Frame& previous, const QuadLayout& layout,
                            const Sarn2KernelParams& params, const std::vector<float>& lut,
                            const std::vector<int32_t>& weights, std::vector<Sarn2Branch>* branches = nullptr)
{
    if (branches) {
        // Sized width * height with no pitch padding, matching the record index y * width + x.
        branches->assign(size_t(input.width) * input.height, Sarn2Branch::Unchanged);
    }
    const auto record = [&](int x, int y, Sarn2Branch branch) {
        if (branches) {
            (*branches)[size_t(y) * input.width + x] = branch;
        }
    };
    // Ghost limits: percent x samples / 100 to the nearest integer, halves upward.
    const auto limit = [](int percent, int samples) { return (percent * samples + 50) / 100; };
    // 25 is the number of sites in the 5 x 5 window; for example, 10 percent gives (250 + 50) /
    // 100 = 3.
    const int luminanceLimit = limit(params.ghostPercentageLuminance, 25);
    // The output is tight, with pitch equal to width, whatever the input pitch is.
    Frame output(input.width, input.height, input.width);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const int c = input.at(x, y);
            output.at(x, y) = static_cast<uint16_t>(c);
            // x | 1 and y | 1 are the last column and row of the sample's 2 x 2 quad; with width
            // 5, x = 4 gives 5 >= 5, so a sample in an incomplete quad keeps its input value.
            if ((x | 1) >= input.width || (y | 1) >= input.height) {
                continue;
            }
            const int qx = x & 1;
            const int qy = y & 1;
            const bool green = (qx == layout.g1x && qy == layout.g1y) || (qx == layout.g2x && qy == layout.g2y);
            const bool red = qx == layout.rx && qy == layout.ry;
            const float gain = green ? params.KGainGreen : (red ? params.KGainRed : params.KGainBlue);
            // 13 and 9 are how many same-colour sites the 5 x 5 window holds under the same test
            // below: the green checkerboard covers 13 of 25, and red or blue covers the 9 sites
            // with both offsets even.
            const int colourLimit =
                green ? limit(params.ghostPercentageColorGreen, 13) : limit(params.ghostPercentageColorRedBlue, 9);
            const int p = previous.at(x, y);
            // Clamped to 8191, so the lookup table needs at least 8192 entries.
            const float sigma = lut[std::min(c, 8191)];
            const int sigmaI = static_cast<int>(sigma);
            const int kSigma = static_cast<int>(gain * sigma);
            const int t = std::abs(c - p);
            // Only where the whole 5 x 5 window lies inside the frame; isMin starts false
            // elsewhere, so a border sample can count as a maximum but never as a minimum.
            const bool inner = x >= 2 && x <= input.width - 3 && y >= 2 && y <= input.height - 3;
            int pos = 0, neg = 0, strongPos = 0, strongNeg = 0, count1 = 0, count2 = 0, sum1 = 0, sum2 = 0;
            bool isMax = true;
            bool isMin = inner;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (!inside(input, x + dx, y + dy)) {
                        continue;
                    }
                    const int n = input.at(x + dx, y + dy);
                    const bool same = green ? (std::abs(dx + dy) % 2 == 0) : (dx % 2 == 0 && dy % 2 == 0);
                    // Motion is counted only when the centre sample itself changed by no more than
                    // kSigma; pos and neg count every site in the window, while the strong counts
                    // count same-colour sites only.
                    if (t <= kSigma) {
                        const int d = n - previous.at(x + dx, y + dy);
                        pos += d > 0;
                        neg += d < 0;
                        strongPos += same && d > sigmaI;
                        strongNeg += same && d < -sigmaI;
                    }
                    // Excludes the centre, so a green sample has at most 12 same-colour neighbours
                    // and red or blue at most 8.
                    if (same && (dx != 0 || dy != 0)) {
                        isMax = isMax && n < c;
                        isMin = isMin && n > c;
                        const int s = std::abs(n - c);
                        if (s <= 2 * kSigma) {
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
            // A temporal blend needs few changed neighbours in both counts and a small change at
            // the centre.
            if (std::max(pos, neg) <= luminanceLimit && std::max(strongPos, strongNeg) <= colourLimit && t <= kSigma) {
                // Computes c + W * (p - c); for example, W = 0.25, c = 100 and p = 120 give 105,
                // and nearbyint follows the current rounding mode.
                const float blended =
                    std::fma(params.WeightLastValue, static_cast<float>(p - c), static_cast<float>(c));
                result = static_cast<int>(std::clamp(std::nearbyint(blended), 0.0f, 65535.0f));
                record(x, y, Sarn2Branch::TemporalBlend);
            } else if (p != 0) {
                const bool extreme = isMax || isMin;
                // A local maximum or minimum averages over the wider 2 * kSigma set of neighbours.
                const int m = extreme ? count2 : count1;
                const int64_t sum = extreme ? sum2 : sum1;
                if (m != 0) {
                    // Indexed by the neighbour count, so weights needs at least 13 entries.
                    const int64_t w = weights[m];
                    // Fixed point with each neighbour weighted w / 16384, rounded; for example, m
                    // = 4, w = 2048, c = 100 and sum = 480 give 1802240, which >> 13 is 220, and
                    // (220 + 1) >> 1 is 110.
                    result = static_cast<int>(((((16384 - m * w) * c + w * sum) >> 13) + 1) >> 1);
                    record(x, y, Sarn2Branch::SpatialAverage);
                }
            }
            output.at(x, y) = static_cast<uint16_t>(result);
        }
    }
    return output;
}

} // namespace TestSupport::SarnReference
