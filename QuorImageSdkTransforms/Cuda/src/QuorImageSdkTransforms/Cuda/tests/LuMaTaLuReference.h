// A CPU reference of the LuMaTaLu colour kernel, one pixel at a time with the same float
// operations in the same order: input LUTs, matrix, table-based colour correction and output LUT.
#pragma once

#include "QuorImageSdkTransforms/Cuda/kernels/LuMaTaLuKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TestSupport::LuMaTaLuReference {

using QuorImageSdkTransforms::Cuda::LuMaTaLu::LuMaTaLuSettings;

// The host tables of a reference: the input LUTs (one shared, or red, green and blue), the output LUT
// and the two TBCC tables, row-major.
struct Tables {
    // For an rgb instance, element c is the LUT of channel c; otherwise only element 0 is read, as
    // one LUT shared by all three channels.
    std::array<std::vector<float>, 3> input;
    std::vector<float> output;
    std::vector<float> tbccRed; // settings.tbccRows rows of settings.tbccColumns
    std::vector<float> tbccGreen;
};

// A 1-D table read by element: 0 outside.
inline float fetch(const std::vector<float>& table, int index)
{
    // Both ends of the range are checked, so a negative index or one at or past the end reads 0
    // instead of memory outside the table. For example, index 4096 of a 4096-entry table reads 0.
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : 0.0f;
}

// Converts a float to int by truncating toward zero, but saturates where a plain cast would be
// undefined. NaN gives 0, values at or above 2^31 give INT32_MAX, and values at or below -2^31
// give INT32_MIN. For example, 3.9 gives 3 and -2.5 gives -2.
inline int truncated(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // 2147483648.0f is 2^31, the first float past the int range.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int>(value);
}

inline float clampTo(float value, float low, float high)
{
    // fmax returns the other operand when one is NaN, so a NaN value comes out as low.
    return std::fmin(std::fmax(value, low), high);
}

// Reads the table by linear interpolation between neighbouring entries after clamping to [0,
// limit]. For p = 2.25: i0 = 2, i1 = 3, f = 0.25, giving 0.75*t[2] + 0.25*t[3]. At a whole p, i0
// equals i1 and f is 0, so the entry is returned exactly.
inline float interpolated(const std::vector<float>& table, float value, float limit)
{
    const float p = clampTo(value, 0.0f, limit);
    const int i0 = truncated(p);
    const int i1 = truncated(std::ceil(p));
    const float f = p - static_cast<float>(i0);
    return fetch(table, i0) * (1.0f - f) + fetch(table, i1) * f;
}

// Uniform cubic B-spline weight of a sample at distance t. It is zero beyond |t| = 2, and the two
// pieces meet at |t| = 1 with value 1/6. Examples: t = 0 gives 4/6, t = ±1 gives 1/6. t*t equals
// a*a, so the sign of t does not matter.
inline float bspline(float t)
{
    const float sixth = 1.0f / 6.0f;
    const float a = std::fabs(t);
    if (a < 1.0f) {
        return (4.0f - 6.0f * t * t + 3.0f * a * a * a) * sixth;
    }
    if (a <= 2.0f) {
        return (8.0f - 12.0f * a + 6.0f * t * t - a * a * a) * sixth;
    }
    return 0.0f;
}

// Selects which stages run. rgb picks interpolated per-channel input LUTs instead of one shared
// LUT read at the truncated code.
struct Instance {
    bool matrix;
    bool tbcc;
    bool rgb;
};

// The colour pipeline of one pixel as the kernel documents it.
inline std::array<float, 3> referencePixel(const Tables& tables, const LuMaTaLuSettings& s, Instance instance,
                                           std::array<float, 3> pixel)
{
    // Input stage: every channel has the black offset subtracted after its LUT lookup.
    std::array<float, 3> v{};
    for (size_t c = 0; c < 3; ++c) {
        v[c] = instance.rgb ? interpolated(tables.input[c], pixel[c], s.inputLutLimit) - s.blackOffset
                            : fetch(tables.input[0], truncated(pixel[c])) - s.blackOffset;
    }
    // m is a row-major 3x3 matrix applied to the pixel as a column vector.
    if (instance.matrix) {
        const float* m = s.matrix.m;
        v = {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
             m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
    }
    if (instance.tbcc) {
        const float d = s.desaturation;
        // The desaturation offset is added to each channel, then negatives are cut to 0 before the
        // chromaticity is taken.
        const float vR = std::fmax(v[0] + d, 0.0f);
        const float vG = std::fmax(v[1] + d, 0.0f);
        const float vB = std::fmax(v[2] + d, 0.0f);
        const float sum = vR + vG + vB;
        // Written as !(sum > 0) so a NaN sum takes this branch too. Every channel becomes -d,
        // which the output stage shifts by the black offset.
        if (!(sum > 0.0f)) {
            v = {-d, -d, -d};
        } else {
            const float inverse = 1.0f / sum;
            const float cr = vR * inverse;
            const float cg = vG * inverse;
            const float* k = s.lumaCorrection.c;
            // A polynomial in the red and green chromaticities, kept within [0.5, 2].
            const float luma = clampTo(k[0] * cr + k[1] * cg + k[2] * cr * cg + k[3], 0.5f, 2.0f);
            const int W = s.tbccColumns;
            const int H = s.tbccRows;
            // Grid coordinates of the chromaticity. For example, with W = 33 and cr = 0.5, u = 16.
            const float u = static_cast<float>(W - 1) * cr;
            const float w = static_cast<float>(H - 1) * cg;
            // The base cell is clamped to [0, W-2], and the 4x4 window runs from i-1 to i+2.
            const int i = std::min(std::max(truncated(u), 0), W - 2);
            const int j = std::min(std::max(truncated(w), 0), H - 2);
            float a = 0.0f;
            float b = 0.0f;
            for (int l = 0; l < 4; ++l) {
                // Rows and columns past the grid edge repeat the edge sample, but the weights
                // below still use the unclamped offset.
                const int row = std::clamp(j - 1 + l, 0, H - 1);
                const float wy = bspline(w - static_cast<float>(j - 1 + l));
                for (int k2 = 0; k2 < 4; ++k2) {
                    const int column = std::clamp(i - 1 + k2, 0, W - 1);
                    const float weight = bspline(u - static_cast<float>(i - 1 + k2)) * wy;
                    // Both tables are indexed row-major: row * W + column.
                    a += weight * tables.tbccRed[static_cast<size_t>(row * W + column)];
                    b += weight * tables.tbccGreen[static_cast<size_t>(row * W + column)];
                }
            }
            // sum carries the 3d added to the channels, so it is removed before scaling by luma. a
            // and b are the red and green shares, and blue takes the rest, 1 - a - b, each clamped
            // to [0, 1].
            const float y = luma * (sum - 3.0f * d);
            v = {clampTo(a, 0.0f, 1.0f) * y, clampTo(b, 0.0f, 1.0f) * y, clampTo(1.0f - a - b, 0.0f, 1.0f) * y};
        }
    }
    std::array<float, 3> out{};
    for (size_t c = 0; c < 3; ++c) {
        // The black offset removed at input is added back before the output LUT.
        out[c] = interpolated(tables.output, v[c] + s.blackOffset, s.outputLutLimit);
    }
    return out;
}

} // namespace TestSupport::LuMaTaLuReference
