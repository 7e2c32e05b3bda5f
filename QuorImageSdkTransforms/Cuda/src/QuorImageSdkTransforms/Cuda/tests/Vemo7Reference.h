// A plain CPU version of the two vemo7 demosaicing kernels, for comparison with them: each stage
// runs over the whole stored picture on full planes, and the output is read where the kernels
// write it.
#pragma once

#include "BayerPlanes.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "Vemo7WeightTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TestSupport {

// The stage order matches the vemo5 reference, but all the arithmetic is in integers except the
// software green mix; the software flag changes only the green stage and the missing-colour stage
// at red and blue sites.
class Vemo7Reference : public BayerPlanes {
public:
    using BayerPlanes::BayerPlanes;

    // x / 2^k rounded half away from zero.
    static int32_t rnd(int64_t x, int32_t k)
    {
        const double q = static_cast<double>(x) / static_cast<double>(int64_t{1} << k);
        // For example, rnd(12, 3) = 2 (1.5 rounds up), rnd(-12, 3) = -2 and rnd(11, 3) = 1.
        return static_cast<int32_t>(q < 0 ? -std::floor(-q + 0.5) : std::floor(q + 0.5));
    }

    // Runs the stages; the output pixels, three floats each, rows without the overscan.
    std::vector<float> hardware() { return run(false); }
    std::vector<float> software() { return run(true); }

private:
    std::vector<float> run(bool software)
    {
        forInterior(2, [&](int32_t r, int32_t c) { greenAtSite(r, c, software); });
        forInterior(3, [&](int32_t r, int32_t c) { colourAtGreen(r, c); });
        forInterior(3, [&](int32_t r, int32_t c) { missingAtSite(r, c, software); });
        std::vector<float> values;
        for (int32_t r = m_config.overscanY; r < m_height - m_config.overscanY; ++r) {
            for (int32_t c = m_config.overscanX; c < m_width - m_config.overscanX; ++c) {
                const std::array<int32_t, 3> rgb = outputPixel(r, c);
                values.insert(values.end(),
                              {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])});
            }
        }
        return values;
    }

    int32_t clamp(int32_t v) const { return std::clamp(v, 0, m_max); }

    // Red's edge gain: e < low doubles k, low <= e < 2 low scales it by (768 - e / divisor) / 256.
    static int32_t edgeGain(int32_t k, int32_t e, int32_t low, int32_t divisor)
    {
        if (e < low) {
            return 2 * k;
        }
        // At e = low the scale is (768 − low / divisor) / 256, which is 2 for both callers, and it
        // falls to just above 1 at 2·low − 1; with low 256, e = 384 gives 1.5k.
        if (e <= 2 * low - 1) {
            return rnd(static_cast<int64_t>(768 - e / divisor) * k, 8);
        }
        return k;
    }

    void greenAtSite(int32_t r, int32_t c, bool software)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const int32_t h = greenHorizontal(r, c);
        const int32_t v = greenVertical(r, c);
        const auto estimate = [&](int32_t g1, int32_t g2, int32_t x1, int32_t x2) {
            const int32_t a = (g1 + g2 + 1) >> 1;
            int32_t k = rnd(2 * plane(x, r, c) - x1 - x2, 3);
            // Testing the unhalved sum equals testing a < 1024; below that, k shrinks by a / 1024.
            if (g1 + g2 + 1 < 2048) {
                k = rnd(static_cast<int64_t>(k) * a, 10);
            }
            return clamp(a + k);
        };
        const int32_t eH = estimate(G(r, c - 1), G(r, c + 1), plane(x, r, c - 2), plane(x, r, c + 2));
        const int32_t eV = estimate(G(r - 1, c), G(r + 1, c), plane(x, r - 2, c), plane(x, r + 2, c));
        if (!software) {
            // Gradients fall into classes of 256, capped at 31, so h = 5000 gives 19; the mixed
            // green is stored without a further clamp.
            const int32_t w = kVemo7Weights[std::min(v >> 8, 31)][std::min(h >> 8, 31)];
            plane(Green, r, c) = eV + rnd(static_cast<int64_t>(eH - eV) * w, 15);
            return;
        }
        // The gradients are taken in eighths plus 1; w = b³ / (a³ + b³) nears 1 when the vertical
        // gradient dominates, which moves green toward eH before it is rounded half away from
        // zero.
        const auto a = static_cast<float>(rnd(h, 3) + 1);
        const auto b = static_cast<float>(rnd(v, 3) + 1);
        const float w = (b * b * b) / (b * b * b + a * a * a);
        const float green = std::fma(static_cast<float>(eH), w, (1.0f - w) * static_cast<float>(eV));
        plane(Green, r, c) = static_cast<int32_t>(std::round(green));
    }

    void colourAtGreen(int32_t r, int32_t c)
    {
        forColoursAtGreenSite(r, c, [&](Colour z, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            const int32_t s = plane(z, r1, c1) + plane(z, r2, c2) + 1;
            const int32_t a = s >> 1;
            // k is the green curvature in quarters; only red gets the edge gain, driven by how far
            // red departs from green at the two neighbours.
            int32_t k = rnd(2 * G(r, c) - G(r1, c1) - G(r2, c2), 2);
            if (z == Red) {
                const int32_t e = std::abs(plane(Red, r1, c1) - G(r1, c1)) + std::abs(plane(Red, r2, c2) - G(r2, c2));
                k = edgeGain(k, e, 256, 1);
            }
            if (s < 2048) {
                k = rnd(static_cast<int64_t>(k) * a, 10);
            }
            plane(z, r, c) = clamp(a + k);
        });
    }

    void missingAtSite(int32_t r, int32_t c, bool software)
    {
        const Colour x = colourAt(r, c);
        if (x == Green) {
            return;
        }
        const Colour z = x == Red ? Blue : Red;
        const auto Z = [&](int32_t i, int32_t j) { return plane(z, r + i, c + j); };
        int32_t a = (diagonalSum(z, r, c) + 2) >> 2;
        int32_t k = rnd(diagonalCurvature(r, c), 3);
        if (software) {
            const int32_t l1 = 2 * G(r, c) - G(r - 1, c - 1) - G(r + 1, c + 1);
            const int32_t l2 = 2 * G(r, c) - G(r - 1, c + 1) - G(r + 1, c - 1);
            const int32_t g1 = std::abs(Z(-1, -1) - Z(1, 1)) + std::abs(l1);
            const int32_t g2 = std::abs(Z(-1, 1) - Z(1, -1)) + std::abs(l2);
            // The software variant follows the diagonal with the smaller gradient, using that
            // diagonal's two-sample mean and half its green curvature; on a tie it keeps a and k
            // from above.
            if (g2 > g1) {
                a = (Z(-1, -1) + Z(1, 1) + 1) >> 1;
                k = rnd(l1, 1);
            } else if (g2 < g1) {
                a = (Z(-1, 1) + Z(1, -1) + 1) >> 1;
                k = rnd(l2, 1);
            }
        }
        if (z == Red) {
            // e sums |red − green| over the four diagonal neighbours; with low 512 and divisor 2,
            // the gain runs from 2k below 512 down to k from 1024.
            int32_t e = 0;
            for (const int32_t i : {-1, 1}) {
                for (const int32_t j : {-1, 1}) {
                    e += std::abs(plane(Red, r + i, c + j) - G(r + i, c + j));
                }
            }
            k = edgeGain(k, e, 512, 2);
        }
        if (a < 1024) {
            k = rnd(static_cast<int64_t>(k) * a, 10);
        }
        plane(z, r, c) = clamp(a + k);
    }

    // The detail weight of three values z and their greens g.
    static int32_t weight(const std::array<int32_t, 3>& z, const std::array<int32_t, 3>& g)
    {
        // e grows as the centre's colour difference departs from both sides'; n weighs it fourfold
        // below a sum of 2048 and twofold below 4096; the weight is 256 while e·n ≤ 256 and 0 from
        // 512, so a sum of 3000 with e = 200 gives 112.
        const int32_t e = std::abs(std::abs(z[0] - g[0]) - std::abs(z[1] - g[1])) +
                          std::abs(std::abs(z[2] - g[2]) - std::abs(z[1] - g[1]));
        const int32_t sum = z[0] + 2 * z[1] + z[2] + 2;
        const int32_t n = sum < 2048 ? 4 : (sum < 4096 ? 2 : 1);
        return std::clamp(512 - e * n, 0, 256);
    }

    // The >> 2 floors, so the +2 rounds the 1-2-1 mean for non-negative values.
    static int32_t smooth(const std::array<int32_t, 3>& v) { return (v[0] + 2 * v[1] + v[2] + 2) >> 2; }

    std::array<int32_t, 3> outputPixel(int32_t r, int32_t c)
    {
        // The filter runs in two passes, first across each of the three rows and then down the
        // three row results; red adds weight·d/256 and blue weight·d/512, while green stays the
        // unfiltered centre value.
        std::array<int32_t, 3> red1{};
        std::array<int32_t, 3> blue1{};
        std::array<int32_t, 3> greens{};
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t q = r - 1 + i;
            const auto row = [&](int32_t p) {
                return std::array<int32_t, 3>{plane(p, q, c - 1), plane(p, q, c), plane(p, q, c + 1)};
            };
            const std::array<int32_t, 3> g = row(Green);
            const int32_t d = g[1] - smooth(g);
            red1[i] = clamp(smooth(row(Red)) + rnd(static_cast<int64_t>(weight(row(Red), g)) * d, 8));
            blue1[i] = clamp(smooth(row(Blue)) + rnd(static_cast<int64_t>(weight(row(Blue), g)) * d, 9));
            greens[i] = g[1];
        }
        // The second pass works on the centre-column greens, so d here is the vertical green
        // detail.
        const int32_t d = greens[1] - smooth(greens);
        const int32_t red = clamp(smooth(red1) + rnd(static_cast<int64_t>(weight(red1, greens)) * d, 8));
        const int32_t blue = clamp(smooth(blue1) + rnd(static_cast<int64_t>(weight(blue1, greens)) * d, 9));
        return {red, greens[1], blue};
    }
};

} // namespace TestSupport
