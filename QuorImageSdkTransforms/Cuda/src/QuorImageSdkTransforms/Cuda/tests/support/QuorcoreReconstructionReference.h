// A CPU reference of the QUORCORE reconstruction kernels, written as whole-image filtering: the
// dithered base image, the predicted detail of each band, the coloured detail, the two-phase
// synthesis and the mirrored overscan.
#pragma once

#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace TestSupport::Quorcore {

using namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction;

// Index v of 0 .. n - 1 reflected about the first or last index without repeating it.
inline int mirror(int v, int n)
{
    if (v < 0) {
        return std::min(-v, n - 1);
    }
    if (v >= n) {
        return std::max(2 * n - 2 - v, 0);
    }
    return v;
}

// An image of W x H pixels of three floats, rows of 3 W floats.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    RgbImage(int w, int h)
        : width(w)
        , height(h)
        , values(static_cast<size_t>(w) * h * 3)
    {
    }
    float& at(int x, int y, int c) { return values[(static_cast<size_t>(y) * width + x) * 3 + c]; }
    float at(int x, int y, int c) const { return values[(static_cast<size_t>(y) * width + x) * 3 + c]; }
};

// The dithering data of a frame.
struct Dithering {
    std::vector<NoiseEntry> noise;
    std::vector<uint16_t> lineOffsets;
    DitherParams params;
};

// The base pixel (x, y) of base (W x H pixels of three samples) as the kernels see it.
inline std::array<float, 3> basePixel(const std::vector<uint16_t>& base, int width, int x, int y,
                                      const Dithering& dithering, bool dither)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    std::array<float, 3> pixel = {float(base[at]), float(base[at + 1]), float(base[at + 2])};
    if (dither) {
        const DitherParams& p = dithering.params;
        const uint16_t line = dithering.lineOffsets[(uint64_t(y) + p.lineOffsetStart) % p.lineOffsetCount];
        const NoiseEntry& n = dithering.noise[(uint64_t(x) + p.frameOffset + line) % p.noiseCount];
        const float offsets[3] = {float(n.red), float(n.green), float(n.blue)};
        for (int c = 0; c < 3; ++c) {
            pixel[c] = std::min(std::max(pixel[c] + offsets[c], 0.0f), 8191.0f);
        }
    }
    return pixel;
}

// The four images of the decomposition.
struct Bands {
    RgbImage ll, lh, hl, hh;
};

// The decomposition: ll is the (dithered) base image; each sum is a correlation whose tap k
// multiplies the sample k - 2 positions away, mirrored at the border.
inline Bands decompose(const std::vector<uint16_t>& base, int width, int height, const DecomposeArgs& args,
                       const Dithering& dithering, bool dither)
{
    Bands bands{RgbImage(width, height), RgbImage(width, height), RgbImage(width, height), RgbImage(width, height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto pixel = basePixel(base, width, x, y, dithering, dither);
            for (int c = 0; c < 3; ++c) {
                bands.ll.at(x, y, c) = pixel[c];
            }
        }
    }
    RgbImage high(width, height);
    RgbImage low(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                float h = 0.0f;
                float l = 0.0f;
                for (int k = 0; k < 5; ++k) {
                    const float sample = bands.ll.at(mirror(x - 2 + k, width), y, c);
                    h = std::fma(args.highPassFilters[c][k], sample, h);
                    l = std::fma(args.lowPassFilters[c][k], sample, l);
                }
                high.at(x, y, c) = h;
                low.at(x, y, c) = l;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                float lh = 0.0f;
                float hl = 0.0f;
                float hh = 0.0f;
                for (int k = 0; k < 5; ++k) {
                    const int row = mirror(y - 2 + k, height);
                    lh = std::fma(args.lowPassFilters[c][k], high.at(x, row, c), lh);
                    hl = std::fma(args.highPassFilters[c][k], low.at(x, row, c), hl);
                    hh = std::fma(args.highPassFilters[c][k], high.at(x, row, c), hh);
                }
                bands.lh.at(x, y, c) = lh;
                bands.hl.at(x, y, c) = hl;
                bands.hh.at(x, y, c) = hh;
            }
        }
    }
    return bands;
}

// The coloured detail of a band at one pixel: coefficient d, prediction p, base pixel ll.
inline std::array<float, 3> colouredDetail(float d, const std::array<float, 3>& p, const std::array<float, 3>& ll,
                                           const std::vector<float>& weights, float radius)
{
    const float s = std::signbit(p[1]) ? -1.0f : 1.0f;
    const float m = std::min(std::max(std::fabs(p[1]), 1.0f), FLT_MAX);
    const float qR = p[0] * s / m;
    const float qB = p[2] * s / m;
    const float u = std::min(std::max(p[1], -radius), radius);
    const float f = 65534.0f * std::fabs(radius + u) / (2.0f * radius);
    const int i0 = static_cast<int>(std::trunc(f));
    const int i1 = static_cast<int>(std::ceil(f));
    const float w = weights[i0] * (1.0f - (f - float(i0))) + weights[i1] * (f - float(i0));
    const float g = std::min(std::max(ll[1], 1.0f), FLT_MAX);
    const float aR = std::min(std::max(ll[0] / g, 0.0f), 1.0f);
    const float aB = std::min(std::max(ll[2] / g, 0.0f), 1.0f);
    return {d * ((1.0f - w) * qR + w * aR), d, d * ((1.0f - w) * qB + w * aB)};
}

// The filter shape of a reconstruction.
struct Shape {
    int lowTaps, lowOffset, highTaps, highOffset;
};

// The reconstructed source window of args (W x H base image) at (padLeft, padTop) of an output of
// outputWidth x outputHeight pixels (rows of 3 outputWidth floats); pixels outside the window keep
// the value fill.
inline std::vector<float> reconstruct(const Bands& bands, const std::array<std::vector<int16_t>, 3>& details,
                                      const ReconstructArgs& args, const Shape& shape,
                                      const std::vector<float>& weights, int outputWidth, int outputHeight, float fill)
{
    const int width = bands.ll.width;
    const int height = bands.ll.height;
    // The coloured detail of every band at every base pixel.
    const RgbImage* predictions[3] = {&bands.lh, &bands.hl, &bands.hh};
    std::array<RgbImage, 3> detail{RgbImage(width, height), RgbImage(width, height), RgbImage(width, height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<float, 3> ll = {bands.ll.at(x, y, 0), bands.ll.at(x, y, 1), bands.ll.at(x, y, 2)};
            for (int b = 0; b < 3; ++b) {
                const float d = args.detailScale * float(details[b][static_cast<size_t>(y) * width + x]);
                const RgbImage& p = *predictions[b];
                const auto pixel =
                    colouredDetail(d, {p.at(x, y, 0), p.at(x, y, 1), p.at(x, y, 2)}, ll, weights, args.weightRadius);
                for (int c = 0; c < 3; ++c) {
                    detail[b].at(x, y, c) = pixel[c];
                }
            }
        }
    }
    const int left = args.srcLeft / 2;
    const int top = args.srcTop / 2;
    // Horizontal synthesis of window base column wx, phase p, at base row r.
    auto horizontal = [&](const RgbImage& lowBand, const RgbImage& highBand, int r, int wx, int p, int c) {
        float sum = 0.0f;
        for (int k = 0; k < shape.lowTaps; ++k) {
            sum = std::fma(args.lowPassTable[p][c][k], lowBand.at(mirror(left + wx - shape.lowOffset + k, width), r, c),
                           sum);
        }
        for (int k = 0; k < shape.highTaps; ++k) {
            sum = std::fma(args.highPassTable[p][c][k],
                           highBand.at(mirror(left + wx - shape.highOffset + k, width), r, c), sum);
        }
        return sum;
    };
    std::vector<float> output(static_cast<size_t>(outputWidth) * outputHeight * 3, fill);
    for (int oy = 0; oy < args.srcBottom - args.srcTop; ++oy) {
        const int y = oy / 2;
        const int q = oy % 2;
        for (int ox = 0; ox < args.srcRight - args.srcLeft; ++ox) {
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int k = 0; k < shape.lowTaps; ++k) {
                    const int r = mirror(top + y - shape.lowOffset + k, height);
                    sum = std::fma(args.lowPassTable[q][c][k], horizontal(bands.ll, detail[0], r, ox / 2, ox % 2, c),
                                   sum);
                }
                for (int k = 0; k < shape.highTaps; ++k) {
                    const int r = mirror(top + y - shape.highOffset + k, height);
                    sum = std::fma(args.highPassTable[q][c][k], horizontal(detail[1], detail[2], r, ox / 2, ox % 2, c),
                                   sum);
                }
                output[(static_cast<size_t>(args.padTop + oy) * outputWidth + args.padLeft + ox) * 3 + c] = sum;
            }
        }
    }
    return output;
}

// The output pixel (x, y) of a width x height image after the side and then the top and bottom
// overscan fill: the pixel of the inner picture it mirrors.
inline std::array<int, 2> overscanSource(int x, int y, int width, int height, int left, int right, int top, int bottom)
{
    if (x < left) {
        x = 2 * left - x;
    } else if (x >= width - right) {
        x = 2 * (width - 1 - right) - x;
    }
    if (y < top) {
        y = 2 * top - y;
    } else if (y >= height - bottom) {
        y = 2 * (height - 1 - bottom) - y;
    }
    return {x, y};
}

// Kernel results may differ from the reference by the rounding of contracted products.
inline void expectClose(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    size_t mismatches = 0;
    for (size_t i = 0; i < actual.size() && mismatches < 5; ++i) {
        const float tolerance = 1e-3f + 1e-5f * std::fabs(expected[i]);
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            ADD_FAILURE() << what << ": element " << i << " (pixel " << i / 3 << ", channel " << i % 3 << ") is "
                          << actual[i] << ", expected " << expected[i];
            ++mismatches;
        }
    }
}

// Values uniform in [low, high].
template <typename T>
std::vector<T> randomValues(size_t count, int low, int high, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> values(low, high);
    std::vector<T> result(count);
    for (T& v : result) {
        v = static_cast<T>(values(random));
    }
    return result;
}

// Floats uniform in [low, high].
inline std::vector<float> randomFloats(size_t count, float low, float high, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(low, high);
    std::vector<float> result(count);
    for (float& v : result) {
        v = values(random);
    }
    return result;
}

} // namespace TestSupport::Quorcore
