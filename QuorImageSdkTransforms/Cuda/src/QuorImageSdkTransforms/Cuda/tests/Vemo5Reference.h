// A plain CPU version of the two vemo5 demosaicing kernels, for comparison with them: each stage
// runs over the whole stored picture on full planes, with the same single-precision steps,
// truncations and roundings as the kernels, and the output is read where the kernels write it.
#pragma once

#include "BayerPlanes.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "Vemo5WeightTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TestSupport {

// Both variants fill the missing colours in stages that write into the planes inherited from
// BayerPlanes, so each stage reads what earlier stages stored; a final filter then builds each
// output pixel.
class Vemo5Reference : public BayerPlanes {
public:
    using BayerPlanes::BayerPlanes;

    std::vector<float> hardware()
    {
        // Green comes first because the later stages read G at red and blue sites, and only this
        // stage fills those.
        forInterior(2, [&](int32_t r, int32_t c) { hardwareGreen(r, c); });
        forInterior(3, [&](int32_t r, int32_t c) { hardwareAtGreen(r, c); });
        forInterior(3, [&](int32_t r, int32_t c) { hardwareDiagonal(r, c); });
        return output([&](int32_t r, int32_t c) { return hardwareOutput(r, c); });
    }

    std::vector<float> software(float sharpnessRed, float sharpnessGreen, float sharpnessBlue)
    {
        // The diagonal stage runs before softwareAtGreen here, because softwareAtGreen reads red
        // and blue at all four direct neighbours, and at some of those sites the needed colour is
        // stored only by softwareDiagonal.
        forInterior(2, [&](int32_t r, int32_t c) { softwareGreen(r, c); });
        forInterior(3, [&](int32_t r, int32_t c) { softwareDiagonal(r, c); });
        forInterior(4, [&](int32_t r, int32_t c) { softwareAtGreen(r, c); });
        return output(
            [&](int32_t r, int32_t c) { return softwareOutput(r, c, sharpnessRed, sharpnessGreen, sharpnessBlue); });
    }

private:
    // Walks the stored rows with the overscan left out on each side and appends three floats per
    // pixel; a stored width of 140 with overscanX 6 gives 128 pixels, 384 floats per row.
    template <typename F>
    std::vector<float> output(F&& pixel)
    {
        std::vector<float> values;
        for (int32_t y = m_config.overscanY; y < m_height - m_config.overscanY; ++y) {
            for (int32_t x = m_config.overscanX; x < m_width - m_config.overscanX; ++x) {
                const std::array<float, 3> rgb = pixel(y, x);
                values.insert(values.end(), rgb.begin(), rgb.end());
            }
        }
        return values;
    }

    // trunc(v + 0.5), limited to 0 .. M.
    int32_t store(float v) const { return storeTruncated(v + 0.5f); }
    // Truncation goes toward zero, so -1.5 becomes -1 before the clamp lifts it to 0.
    int32_t storeTruncated(float v) const { return std::clamp(static_cast<int32_t>(std::trunc(v)), 0, m_max); }
    float limit(float v) const { return std::min(std::max(v, 0.0f), static_cast<float>(m_max)); }
    float outputValue(float v) const { return std::round(limit(v)); }
    static float unit(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

    // The denominator factors a³ + b³, so the result is b³ / (a³ + b³): 0.5 for a = b, and 27/28
    // for a = 1, b = 3.
    static float cubicWeight(float a, float b) { return b * b * b / (((a - b) * (a - b) + a * b) * (a + b)); }

    void hardwareGreen(int32_t r, int32_t c)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const int32_t h = greenHorizontal(r, c);
        const int32_t v = greenVertical(r, c);
        // Gradients fall into classes of 1024, and anything above 32767 goes to class 31; h = 5000
        // gives class 4.
        const int32_t hClass = h > 32767 ? 31 : h / 1024;
        const int32_t vClass = v > 32767 ? 31 : v / 1024;
        // By the table tests, weights grow with the vertical class and shrink with the horizontal
        // one, so a strong vertical gradient leans the green toward eH.
        const float w = kVemo5Weights[vClass][hClass];
        const auto estimate = [&](int32_t g1, int32_t g2, int32_t x1, int32_t x2) {
            const float a = static_cast<float>(g1 + g2 + 1) * 0.5f;
            float k = static_cast<float>(2 * plane(x, r, c) - x1 - x2) * 0.125f;
            // Below a = 1024 the correction is scaled by a / 1024 (2^-10), so dark areas get less
            // of it: a = 512 and k = 8 give 4.
            if (a < 1024.0f) {
                k = (a * k) * 0.0009765625f;
            }
            return limit(a + k);
        };
        const float eH = estimate(G(r, c - 1), G(r, c + 1), plane(x, r, c - 2), plane(x, r, c + 2));
        const float eV = estimate(G(r - 1, c), G(r + 1, c), plane(x, r - 2, c), plane(x, r + 2, c));
        // With w at most 32767, w · 2^-15 stays below 1; the fma forms eV + w′(eH − eV) with a
        // single rounding.
        plane(Green, r, c) = store(std::fma(w * 0x1p-15f, eH - eV, eV));
    }

    void hardwareAtGreen(int32_t r, int32_t c)
    {
        forColoursAtGreenSite(r, c, [&](Colour z, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            const float a = static_cast<float>(plane(z, r1, c1) + plane(z, r2, c2) + 1) * 0.5f;
            float l = static_cast<float>(2 * G(r, c) - G(r1, c1) - G(r2, c2));
            if (a < 1024.0f) {
                l = (a * l) * 0.0009765625f;
            }
            // The +1 rounds the halved sum; red takes half of the green curvature, blue a quarter.
            plane(z, r, c) = store(a + (z == Red ? 0.5f : 0.25f) * l);
        });
    }

    void hardwareDiagonal(int32_t r, int32_t c)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const Colour z = x == Red ? Blue : Red;
        // The +2 rounds the quarter of the diagonal sum; blue's curvature is halved first, so blue
        // gets an eighth and red a quarter.
        const float a = static_cast<float>(diagonalSum(z, r, c) + 2) * 0.25f;
        float l = static_cast<float>(diagonalCurvature(r, c));
        if (z == Blue) {
            l = l * 0.5f;
        }
        if (a < 1024.0f) {
            l = (a * l) * 0.0009765625f;
        }
        plane(z, r, c) = store(a + 0.25f * l);
    }

    std::array<float, 3> hardwareOutput(int32_t r, int32_t c)
    {
        // A 1-2-1 by 1-2-1 kernel whose weights add to 16; the +8 rounds the integer division for
        // non-negative values.
        const auto smooth = [&](int32_t p) {
            return (plane(p, r - 1, c - 1) + 2 * plane(p, r - 1, c) + plane(p, r - 1, c + 1) + 2 * plane(p, r, c - 1) +
                    4 * plane(p, r, c) + 2 * plane(p, r, c + 1) + plane(p, r + 1, c - 1) + 2 * plane(p, r + 1, c) +
                    plane(p, r + 1, c + 1) + 8) /
                   16;
        };
        // Detail gain in 256ths: 256 while a colour stays within 255 of green, then falling
        // linearly to 0 at 512; a difference of 384 gives 128, half the detail.
        const auto gain = [](int32_t x) { return x < 256 ? 256 : (x <= 512 ? 512 - x : 0); };
        const int32_t rs = smooth(Red), gs = smooth(Green), bs = smooth(Blue);
        const int32_t d = G(r, c) - gs;
        const int32_t fR = gain(std::abs(rs - gs));
        const int32_t fB = gain(std::abs(bs - gs));
        // d is the centre green minus its smoothed green; green takes all of it, red d · gain /
        // 256, and blue half of that.
        const float red = static_cast<float>(rs) + static_cast<float>(d * fR) * 0.00390625f;
        const float green = static_cast<float>(gs) + static_cast<float>(d);
        const float blue = static_cast<float>(bs) + 0.5f * (static_cast<float>(d * fB) * 0.00390625f);
        return {outputValue(red), outputValue(green), outputValue(blue)};
    }

    void softwareGreen(int32_t r, int32_t c)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const Colour y = x == Red ? Blue : Red;
        const auto X = [&](int32_t i, int32_t j) { return plane(x, r + i, c + j); };
        const auto Y = [&](int32_t i, int32_t j) { return plane(y, r + i, c + j); };
        // Starting from the green gradients, h and v add gradients of the site's own colour over
        // three rows or columns two apart, and of the other colour between the diagonal
        // neighbours.
        int32_t h = greenHorizontal(r, c);
        int32_t v = greenVertical(r, c);
        for (const int32_t i : {-2, 0, 2}) {
            h += std::abs(X(i, -2) - X(i, 0)) + std::abs(X(i, 0) - X(i, 2));
            v += std::abs(X(-2, i) - X(0, i)) + std::abs(X(0, i) - X(2, i));
        }
        for (const int32_t i : {-1, 1}) {
            h += std::abs(Y(i, -1) - Y(i, 1));
            v += std::abs(Y(-1, i) - Y(1, i));
        }
        // Dividing by 16 coarsens the sums, and the +1 keeps both arguments above zero; a larger
        // vertical sum pushes w toward 1 and so toward eH.
        const float w = cubicWeight(static_cast<float>(h / 16 + 1), static_cast<float>(v / 16 + 1));
        const auto estimate = [&](int32_t g1, int32_t g2, int32_t x1, int32_t x2) {
            const float a = static_cast<float>(g1 + g2) * 0.5f;
            const float t = a - 0.25f * static_cast<float>(x1 + 2 * X(0, 0) + x2);
            // The factor depends on the colour difference t: it is 1 up to |t| = 255, 0.5 at 383,
            // and 0 from 511.
            const float f = unit(1.0f + (255.0f - std::fabs(t)) / 256.0f);
            return limit(a + (static_cast<float>(2 * X(0, 0) - x1 - x2) * 0.125f) * f);
        };
        const float eH = estimate(G(r, c - 1), G(r, c + 1), X(0, -2), X(0, 2));
        const float eV = estimate(G(r - 1, c), G(r + 1, c), X(-2, 0), X(2, 0));
        plane(Green, r, c) = store(eV + w * (eH - eV));
    }

    void softwareDiagonal(int32_t r, int32_t c)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const Colour z = x == Red ? Blue : Red;
        const float a = static_cast<float>(diagonalSum(z, r, c)) * 0.25f;
        const auto l = static_cast<float>(diagonalCurvature(r, c));
        // The curvature fades in with brightness: none up to a = 255, half at 447, and all of it
        // from 639.
        const float f = unit((a - 255.0f) / 384.0f);
        // With no +2 in a, the +0.5 before truncation does the rounding.
        plane(z, r, c) = storeTruncated((a + 0.5f) + (l * (z == Red ? 0.25f : 0.125f)) * f);
    }

    void softwareAtGreen(int32_t r, int32_t c)
    {
        if (colourAt(r, c) != Green) {
            return;
        }
        const int32_t hg = std::abs(G(r - 1, c - 1) - G(r - 1, c + 1)) + 2 * std::abs(G(r, c - 1) - G(r, c + 1)) +
                           std::abs(G(r + 1, c - 1) - G(r + 1, c + 1));
        const int32_t vg = std::abs(G(r - 1, c - 1) - G(r + 1, c - 1)) + 2 * std::abs(G(r - 1, c) - G(r + 1, c)) +
                           std::abs(G(r - 1, c + 1) - G(r + 1, c + 1));
        // a comes from the horizontal gradient, so a large vg drives w toward 1 and the result
        // toward the horizontal pair.
        const float w = cubicWeight(static_cast<float>(hg) * 0.25f + 1.0f, static_cast<float>(vg) * 0.25f + 1.0f);
        for (const Colour z : {Red, Blue}) {
            const auto estimate = [&](int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
                const float a = static_cast<float>(plane(z, r1, c1) + plane(z, r2, c2)) * 0.5f;
                const float l = static_cast<float>(2 * G(r, c) - G(r1, c1) - G(r2, c2)) * 0.5f;
                return limit(a + l * unit((a - 255.0f) / 384.0f));
            };
            const float eH = estimate(r, c - 1, r, c + 1);
            const float eV = estimate(r - 1, c, r + 1, c);
            plane(z, r, c) = storeTruncated((eV + 0.5f) + w * (eH - eV));
        }
    }

    std::array<float, 3> softwareOutput(int32_t r, int32_t c, float sR, float sG, float sB)
    {
        const auto mean = [&](int32_t p) {
            int32_t sum = 0;
            for (int32_t i = -1; i <= 1; ++i) {
                for (int32_t j = -1; j <= 1; ++j) {
                    sum += plane(p, r + i, c + j);
                }
            }
            return sum / 9;
        };
        const int32_t rs = mean(Red), gs = mean(Green), bs = mean(Blue);
        const auto d = static_cast<float>(G(r, c) - gs);
        // This is the falloff of softwareGreen, measured at the difference plus 0.5: the gain is 1
        // up to a difference of 254 and 0 from 511.
        const float fR = unit(1.0f + (255.0f - (static_cast<float>(std::abs(rs - gs)) + 0.5f)) / 256.0f);
        const float fB = unit(1.0f + (255.0f - (static_cast<float>(std::abs(bs - gs)) + 0.5f)) / 256.0f);
        // The sharpness values scale each channel's detail; with all three at 0, the output is the
        // limited 3×3 mean.
        return {outputValue(static_cast<float>(rs) + (d * fR) * sR), outputValue(static_cast<float>(gs) + d * sG),
                outputValue(static_cast<float>(bs) + (d * fB) * sB)};
    }
};

} // namespace TestSupport
