#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The fixed tables of the green crosstalk correction: the curve that maps linear values onto the
// correction tables' steps, and the two correction tables of a Bayer quad's greens.

namespace QuorImageSdkTransforms::Common::PrepDebayer {

inline constexpr size_t kXtcCurveSize = 65536;
// Steps of each of the three indices of a correction table.
inline constexpr size_t kXtcSteps = 16;
inline constexpr size_t kXtcTableSize = kXtcSteps * kXtcSteps * kXtcSteps;

// Entry x: log10(1 + 99 t) / 2 with t = (x - 256) / 64511 clamped to [0, 1], computed in double
// and stored as float. Computed once, on first use.
const std::vector<float>& xtcCurveTable();

// S[a][b][c] at a x 256 + b x 16 + c: a is the step of the green sample, b that of the blue
// average, c that of the red average. The upper table is subtracted from the quad's upper-row
// green, the lower one added to its lower-row green.
std::span<const int16_t, kXtcTableSize> xtcUpperGreenCorrection();
std::span<const int16_t, kXtcTableSize> xtcLowerGreenCorrection();

// The table as the GPU takes it: U[i x 256 + j x 16 + k] = S[j x 256 + i x 16 + k], the two
// slowest indices swapped, so that a 3D texture of dims {16, 16, 16} gives S[y][z][x] at texel
// (x, y, z).
std::vector<short> toTextureOrder(std::span<const int16_t, kXtcTableSize> table);

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
