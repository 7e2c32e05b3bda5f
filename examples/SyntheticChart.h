// The test chart of the synthetic clip, in display coordinates: the upper half holds an 11-step
// grey ramp (dark to bright, left to right), the lower half six saturated patches in the hue
// order red, yellow, green, cyan, blue, magenta. The values are white-balanced linear light on
// the 16-bit scale above the black level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace SyntheticChart {

constexpr int kGreySteps = 11;
constexpr int kPatches = 6;

// Linear value of the brightest grey step; each step below halves it (plus a floor of 0).
constexpr double kBrightestGrey = 48000.0;
// Linear value of a patch's lit channels.
constexpr double kPatchLevel = 12000.0;

// Lit channels (red, green, blue) of each patch, in hue order around the circle.
constexpr std::array<std::array<int, 3>, kPatches> kPatchChannels = {{
    {1, 0, 0}, // red
    {1, 1, 0}, // yellow
    {0, 1, 0}, // green
    {0, 1, 1}, // cyan
    {0, 0, 1}, // blue
    {1, 0, 1}, // magenta
}};

// The grey step's linear value: step 0 is black, steps 1 to 10 double from the second darkest up.
inline double greyLevel(int step)
{
    if (step == 0) {
        return 0.0;
    }
    double level = kBrightestGrey;
    for (int s = kGreySteps - 1; s > step; --s) {
        level /= 2.0;
    }
    return level;
}

// The band (0 to count - 1) a column of a picture of the given width falls into.
inline int bandOf(int x, int width, int count)
{
    const int band = x * count / width;
    return band < count ? band : count - 1;
}

// The centre column of a band in a picture of the given width.
inline int bandCentre(int band, int width, int count)
{
    const int first = (band * width + count - 1) / count;
    const int end = ((band + 1) * width + count - 1) / count;
    return (first + end - 1) / 2;
}

// White-balanced linear red, green and blue of a display position.
inline std::array<double, 3> chartColour(int x, int y, int width, int height)
{
    if (y < height / 2) {
        const double grey = greyLevel(bandOf(x, width, kGreySteps));
        return {grey, grey, grey};
    }
    const auto& lit = kPatchChannels[static_cast<std::size_t>(bandOf(x, width, kPatches))];
    return {lit[0] * kPatchLevel, lit[1] * kPatchLevel, lit[2] * kPatchLevel};
}

// Two hot pixels, in display coordinates of the 160 x 96 chart: well inside grey steps 2 and 3.
constexpr std::array<std::array<int, 2>, 2> kHotPixels = {{{37, 9}, {50, 15}}};

} // namespace SyntheticChart
