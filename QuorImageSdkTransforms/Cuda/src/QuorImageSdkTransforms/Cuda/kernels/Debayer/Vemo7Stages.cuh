// What the two vemo7 demosaicing kernels share: integer arithmetic with rounded fixed-point
// divisions, the green estimates of the first stage, red and blue at the green sites, the red
// edge gain and the separable output stage. Each kernel adds its own first and third stages.
#pragma once

#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/RoundedShift.h"

#include "gpu_portable.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::Debayer::Demosaic {

// The detail-weighted horizontal pass of the output stage on one row at the thread's column:
// red and blue smoothed along the row, with green's detail added back where the colour follows
// green.
struct HorizontalPass {
    int32_t red;
    int32_t blue;
};

template <typename Sites>
struct Vemo7Stages {
    int32_t maxValue;
    // The row whose horizontal pass is `newer`; `older` holds the row above. The thread works on
    // the same column throughout, so each row's pass is computed once and carried to the next step.
    int32_t carriedRow = -0x40000000;
    HorizontalPass older{};
    HorizontalPass newer{};

    __device__ __forceinline__ int32_t clampValue(int32_t v) const { return min(max(v, 0), maxValue); }

    // A green estimate from the greens g1, g2 beside the site and the site colour's samples x1, x2
    // two positions away in the same direction; the correction shrinks in the dark.
    __device__ __forceinline__ int32_t greenEstimate(int32_t g1, int32_t g2, int32_t x, int32_t x1, int32_t x2) const
    {
        const int32_t sum = g1 + g2 + 1;
        const int32_t a = sum >> 1;
        int32_t k = rnd(2 * x - x1 - x2, 3);
        if (sum < 2048) {
            k = rnd(k * a, 10);
        }
        return clampValue(a + k);
    }

    // The horizontal and vertical green estimates at the red or blue site (r, c) of colour x.
    __device__ __forceinline__ Directions greenEstimates(const TileView& view, int32_t r, int32_t c, int32_t x) const
    {
        const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
        const auto X = [&](int32_t i, int32_t j) { return view.at(x, r + i, c + j); };
        return {greenEstimate(G(0, -1), G(0, 1), X(0, 0), X(0, -2), X(0, 2)),
                greenEstimate(G(-1, 0), G(1, 0), X(0, 0), X(-2, 0), X(2, 0))};
    }

    // Red's correction k by how far red strays from green at its samples (e, the sum of |R - G|):
    // doubled for e below `low`, multiplied by (768 - e / 2^shift) / 256 from there to 2 low - 1,
    // left as it is above. The diagonal stage sums four positions and halves e (shift 1).
    static __device__ __forceinline__ int32_t redEdgeGain(int32_t k, int32_t e, int32_t low, int32_t shift)
    {
        if (e < low) {
            return 2 * k;
        }
        if (e < 2 * low) {
            return rnd((768 - (e >> shift)) * k, 8);
        }
        return k;
    }

    // k scaled down in the dark, where the mean a lies below 1024.
    static __device__ __forceinline__ int32_t darkScaled(int32_t k, int32_t a, bool dark)
    {
        return dark ? rnd(k * a, 10) : k;
    }

    // Red and blue at the green sites, each from its two nearest samples and the greens there; red
    // with its edge gain.
    __device__ void second(const TileView& view, int32_t r, int32_t c) const
    {
        forColoursAtGreenSite<Sites>(r, c, [&](int32_t z, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            const int32_t z1 = view.at(z, r1, c1);
            const int32_t z2 = view.at(z, r2, c2);
            const int32_t g1 = view.at(kGreen, r1, c1);
            const int32_t g2 = view.at(kGreen, r2, c2);
            const int32_t sum = z1 + z2 + 1;
            const int32_t a = sum >> 1;
            int32_t k = rnd(2 * view.at(kGreen, r, c) - g1 - g2, 2);
            if (z == kRed) {
                k = redEdgeGain(k, abs(z1 - g1) + abs(z2 - g2), 256, 0);
            }
            view.set(z, r, c, clampValue(a + darkScaled(k, a, sum < 2048)));
        });
    }

    // The gain of red's diagonal correction from the four diagonal positions of site (r, c).
    static __device__ __forceinline__ int32_t diagonalRedGain(const TileView& view, int32_t r, int32_t c, int32_t k)
    {
        int32_t e = 0;
        for (int32_t i = -1; i <= 1; i += 2) {
            for (int32_t j = -1; j <= 1; j += 2) {
                e += abs(view.at(kRed, r + i, c + j) - view.at(kGreen, r + i, c + j));
            }
        }
        return redEdgeGain(k, e, 512, 1);
    }

    // The weight of a detail transfer to a colour from its three values z and their greens g: 512
    // less the change of |z - g| from the centre to both ends, limited to 0 .. 256. In the dark
    // the change counts more: four times where the 1-2-1 sum of z (plus 2) is below 2048, twice
    // below 4096.
    static __device__ __forceinline__ int32_t detailWeight(int32_t z0, int32_t z1, int32_t z2, int32_t g0, int32_t g1,
                                                           int32_t g2)
    {
        const int32_t centre = abs(z1 - g1);
        const int32_t e = abs(abs(z0 - g0) - centre) + abs(abs(z2 - g2) - centre);
        const int32_t sum = z0 + 2 * z1 + z2 + 2;
        const int32_t n = sum < 2048 ? 4 : (sum < 4096 ? 2 : 1);
        return min(max(512 - e * n, 0), 256);
    }

    // The horizontal pass of row q at column c.
    __device__ HorizontalPass horizontalPass(const TileView& view, int32_t q, int32_t c) const
    {
        const auto smooth = [&](int32_t p) {
            return (view.at(p, q, c - 1) + 2 * view.at(p, q, c) + view.at(p, q, c + 1) + 2) >> 2;
        };
        const int32_t g0 = view.at(kGreen, q, c - 1);
        const int32_t g1 = view.at(kGreen, q, c);
        const int32_t g2 = view.at(kGreen, q, c + 1);
        const int32_t d = g1 - smooth(kGreen);
        const auto transfer = [&](int32_t p, int32_t shift) {
            const int32_t w = detailWeight(view.at(p, q, c - 1), view.at(p, q, c), view.at(p, q, c + 1), g0, g1, g2);
            return clampValue(smooth(p) + rnd(w * d, shift));
        };
        return {transfer(kRed, 8), transfer(kBlue, 9)};
    }

    // The output pixel: the vertical pass over the horizontal passes of rows r - 1 .. r + 1, and
    // green as it is.
    __device__ float3 pixel(const TileView& view, int32_t r, int32_t c)
    {
        if (carriedRow != r) {
            older = horizontalPass(view, r - 1, c);
            newer = horizontalPass(view, r, c);
        }
        const HorizontalPass below = horizontalPass(view, r + 1, c);
        const int32_t g0 = view.at(kGreen, r - 1, c);
        const int32_t g1 = view.at(kGreen, r, c);
        const int32_t g2 = view.at(kGreen, r + 1, c);
        const int32_t d = g1 - ((g0 + 2 * g1 + g2 + 2) >> 2);
        const auto transfer = [&](int32_t z0, int32_t z1, int32_t z2, int32_t shift) {
            const int32_t w = detailWeight(z0, z1, z2, g0, g1, g2);
            return clampValue(((z0 + 2 * z1 + z2 + 2) >> 2) + rnd(w * d, shift));
        };
        const int32_t red = transfer(older.red, newer.red, below.red, 8);
        const int32_t blue = transfer(older.blue, newer.blue, below.blue, 9);
        older = newer;
        newer = below;
        carriedRow = r + 1;
        return make_float3(static_cast<float>(red), static_cast<float>(g1), static_cast<float>(blue));
    }
};

} // namespace QuorImageSdkTransforms::Cuda::Debayer::Demosaic
