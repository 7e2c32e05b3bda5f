// A CPU reference of the PrepDebayer kernel, written out sample by sample, and the tables the
// tests give it.
#pragma once

#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace TestSupport {

namespace PrepDebayerTables = QuorImageSdkTransforms::Common::PrepDebayer;

// The host side of the kernel's tables.
struct HostTables {
    // Indexed by the stored 16-bit code; a code at or past its size reads as linear 0 (see
    // linear).
    std::vector<float> input;
    std::vector<float> curve = PrepDebayerTables::xtcCurveTable();
    // Indexed by the balanced value, which encode clamps to 0..maxSignal without checking the
    // size, so it needs at least maxSignal + 1 entries.
    std::vector<short> output;
};

// Input LUT entries with fractions (truncated by the kernel) up to beyond 16 bits.
inline std::vector<float> rampInputLut()
{
    std::vector<float> table(4096);
    for (size_t i = 0; i < table.size(); ++i) {
        // Entry 1 is 16.73, truncated to 16; entry 4095 is about 65643.55, past 65535.
        table[i] = 0.7f + 16.03f * static_cast<float>(i);
    }
    return table;
}

// Output code v + 1 for every value, so that a test reads the balanced value back.
inline std::vector<short> offsetOutputLut()
{
    std::vector<short> table(65536);
    for (size_t v = 0; v < table.size(); ++v) {
        // Code 65535 wraps: 65536 as uint16_t is 0.
        table[v] = static_cast<short>(static_cast<uint16_t>(v + 1));
    }
    return table;
}

// What the kernel computes, written out sample by sample.
struct Reference {
    const HostTables& tables;
    int width;
    int height;
    int pattern;
    bool xtc;
    std::array<int, 4> gains; // red, green, blue with 24 fraction bits; black offset
    // Upper bound of every clamp of a linear value.
    int maxSignal;

    // (column, row) of upper green, red, blue, lower green, by pattern.
    static constexpr int kLayout[4][4][2] = {
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
        {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
    };

    bool inside(int column, int row) const { return column >= 0 && column < width && row >= 0 && row < height; }

    int64_t linear(const std::vector<uint16_t>& frame, int column, int row) const
    {
        const uint16_t code = frame[static_cast<size_t>(row) * width + column];
        // Truncates toward zero, as the kernel does with the fractions.
        return code < tables.input.size() ? static_cast<int64_t>(std::trunc(tables.input[code])) : 0;
    }

    float curve(int64_t index) const
    {
        return index >= 0 && index < static_cast<int64_t>(tables.curve.size()) ? tables.curve[index] : 0.0f;
    }

    // S indexed [green][blue][red].
    static int correction(std::span<const int16_t, PrepDebayerTables::kXtcTableSize> table, float red, float green,
                          float blue)
    {
        const auto step = [](float v) {
            // Clamps to [0, 1], scales by 15 and truncates, capped at 14 so the upper corner index
            // + 1 stays within the 16 entries of an axis; 1.0 gives 14.
            return std::min(static_cast<int>(std::trunc(15.0f * std::clamp(v, 0.0f, 1.0f))), 14);
        };
        const int ia = step(red);
        const int ib = step(green);
        const int ic = step(blue);
        // The fractions use the unclamped value, so 1.0 gives 15 - 14 = 1, and a value outside [0,
        // 1] gives a weight outside [0, 1].
        const float fa = 15.0f * red - static_cast<float>(ia);
        const float fb = 15.0f * green - static_cast<float>(ib);
        const float fc = 15.0f * blue - static_cast<float>(ic);
        float d = 0.0f;
        // Trilinear interpolation over the eight corners of the cell; the index green * 256 + blue
        // * 16 + red matches the [green][blue][red] order.
        for (int p = 0; p < 2; ++p) {
            for (int q = 0; q < 2; ++q) {
                for (int r = 0; r < 2; ++r) {
                    const float weight = (p ? fa : 1.0f - fa) * (q ? fb : 1.0f - fb) * (r ? fc : 1.0f - fc);
                    d += weight * static_cast<float>(table[(ib + q) * 256 + (ic + r) * 16 + (ia + p)]);
                }
            }
        }
        // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<int>(std::trunc(d < 0.0f ? d - 0.5f : d + 0.5f));
    }

    int64_t clampSignal(int64_t v) const { return std::clamp<int64_t>(v, 0, maxSignal); }

    uint16_t encode(int64_t value, int gain) const
    {
        const int64_t k = gains[3];
        // Gain has 24 fraction bits; adding 2^23 before the shift rounds half up, so gain 1 << 24
        // with value - k = 100 gives 100.
        const int64_t shifted = ((value - k) * gain + (int64_t{1} << 23)) >> 24;
        // Keeps the low 32 bits as a signed value before adding the offset back and clamping.
        const int64_t balanced = clampSignal(static_cast<int32_t>(static_cast<uint32_t>(shifted)) + k);
        return static_cast<uint16_t>(tables.output[balanced]);
    }

    // output holds what the kernel leaves where it writes nothing.
    void run(const std::vector<uint16_t>& frame, std::vector<uint16_t>& output) const
    {
        const auto& at = kLayout[pattern];
        // Walks 2x2 cells; with an odd width or height the last cell lies partly outside, and has
        // marks which of its samples exist.
        for (int y = 0; y < height; y += 2) {
            for (int x = 0; x < width; x += 2) {
                int64_t value[4] = {};
                bool has[4] = {};
                for (int s = 0; s < 4; ++s) {
                    has[s] = inside(x + at[s][0], y + at[s][1]);
                    value[s] = has[s] ? linear(frame, x + at[s][0], y + at[s][1]) : 0;
                }
                const int rX = x + at[1][0], rY = y + at[1][1], bX = x + at[2][0], bY = y + at[2][1];
                // The correction runs only for cells at least two from every edge whose red
                // neighbours (two left, two below) and blue neighbours (two up, two right) all lie
                // inside.
                if (xtc && x >= 2 && x < width - 2 && y >= 2 && y < height - 2 && inside(rX - 2, rY) &&
                    inside(rX, rY + 2) && inside(bX, bY - 2) && inside(bX + 2, bY)) {
                    // Rounded means of a sample and its same-colour neighbour.
                    const int64_t rU = (value[1] + 1 + linear(frame, rX - 2, rY)) >> 1;
                    const int64_t rL = (value[1] + 1 + linear(frame, rX, rY + 2)) >> 1;
                    const int64_t bU = (value[2] + 1 + linear(frame, bX, bY - 2)) >> 1;
                    const int64_t bL = (value[2] + 1 + linear(frame, bX + 2, bY)) >> 1;
                    const int dU =
                        correction(PrepDebayerTables::xtcUpperGreenCorrection(), curve(rU), curve(value[0]), curve(bU));
                    const int dL =
                        correction(PrepDebayerTables::xtcLowerGreenCorrection(), curve(rL), curve(value[3]), curve(bL));
                    // Upper green loses dU and lower green gains dL, each clamped to 0..maxSignal.
                    value[0] = clampSignal(value[0] - dU);
                    value[3] = clampSignal(value[3] + dL);
                }
                // Slot order is upper green, red, blue, lower green, so both greens take gains[1].
                const int gainOf[4] = {gains[1], gains[0], gains[2], gains[1]};
                for (int s = 0; s < 4; ++s) {
                    // Samples outside the frame are not written, and output keeps what it held
                    // there.
                    if (has[s]) {
                        output[static_cast<size_t>(y + at[s][1]) * width + x + at[s][0]] = encode(value[s], gainOf[s]);
                    }
                }
            }
        }
    }
};

} // namespace TestSupport
