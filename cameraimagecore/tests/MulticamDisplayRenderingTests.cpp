/*
 * Tests the display rendering stage. ItuOdt is checked for the signal it gives a grey at each
 * target and for keeping its outputs in range. The stored 33-point cinema knee cubes are checked
 * at their corners, along the grey axis and at given grid samples. CinemaKneeLut picks a cube by
 * colour space and blends it with the analytic ItuOdt output by a clamped mix weight. Unknown ids
 * such as 2 are refused with code 3 and keep the previous state.
 */
#include "lutFunc/cicTelu4.h"
#include "multicamMode/cicCinemaKneeCubes.h"
#include "multicamMode/cicCinemaKneeLut.h"
#include "multicamMode/cicItuOdt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace camera_image_core::multicam_mode {
namespace {

// The input code these tests use for black. Targets other than 8 and 14 are expected to map it to
// a signal near 0.
constexpr double kBlackCode = 0.09286412512218964;
// Grid points per cube axis: each cube holds 33^3 points with three channels each.
constexpr int kMesh = 33;

uint16_t cubeEntry(std::span<const uint16_t> cube, int r, int g, int b, int channel)
{
    // Red is the slowest index and blue the fastest, with the channels interleaved: grid point (1,
    // 0, 0) channel 0 sits at 33*33*3 = 3267.
    return cube[static_cast<size_t>(((r * kMesh + g) * kMesh + b) * 3 + channel)];
}

TEST(ItuOdt, GreyAtReferenceWhiteGivesTheTargetsSignal)
{
    // Linear 1.0 is the scene's reference white: PQ of 100 or 203 cd/m2, HLG at the Part's grey
    // gains, and full scale for SDR.
    const struct {
        unsigned target;
        double expected;
    } cases[] = {
        {5, 0.5080784}, {15, 0.5806889}, {6, 0.6296203}, {16, 0.7498774}, {0, 1.0}, {1, 1.0},
    };
    // Linear 1.0 encoded by telu4Encode is fed to all three channels, so each output channel
    // should equal the target's expected value.
    const double code = telu4Encode(1.0);
    for (const auto& c : cases) {
        ItuOdt odt;
        ASSERT_EQ(odt.setTarget(c.target), 0) << c.target;
        double out[3];
        odt.evaluate(&out[0], &out[1], &out[2], code, code, code);
        for (double channel : out) {
            EXPECT_NEAR(channel, c.expected, 5e-7) << "target " << c.target;
        }
    }
}

TEST(ItuOdt, UnknownTargetIsRefusedAndKeepsThePrevious)
{
    ItuOdt odt;
    // Before any setTarget, getTarget reports 100.
    EXPECT_EQ(odt.getTarget(), 100);
    ASSERT_EQ(odt.setTarget(5), 0);
    // Ids 2 and 100 return 3 and keep target 5, as the green signal below confirms.
    EXPECT_EQ(odt.setTarget(2), 3);
    EXPECT_EQ(odt.setTarget(100), 3);
    EXPECT_EQ(odt.getTarget(), 5);
    const double code = telu4Encode(1.0);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    odt.evaluate(&r, &g, &b, code, code, code);
    EXPECT_NEAR(g, 0.5080784, 5e-7);
}

TEST(ItuOdt, OutputsStayWithinTheSignalRange)
{
    // Ten target ids are tested. Red and blue sweep codes below 0 and above 1 while green stays at
    // 0.5.
    const unsigned targets[] = {0, 1, 8, 14, 5, 15, 9, 17, 6, 16};
    const double codes[] = {-0.5, 0.0, kBlackCode, 0.4, 0.9, 1.0, 1.5};
    for (unsigned target : targets) {
        ItuOdt odt;
        ASSERT_EQ(odt.setTarget(target), 0);
        for (double r : codes) {
            for (double b : codes) {
                double out[3];
                odt.evaluate(&out[0], &out[1], &out[2], r, 0.5, b);
                for (double channel : out) {
                    EXPECT_GE(channel, 0.0) << target;
                    EXPECT_LE(channel, 1.0) << target;
                }
            }
        }
        double black[3];
        odt.evaluate(&black[0], &black[1], &black[2], kBlackCode, kBlackCode, kBlackCode);
        // The black check is skipped for targets 8 and 14.
        if (target != 8 && target != 14) {
            // The PQ signal of 0 cd/m2 is 0.8359375^78.84375, about 7.3e-7.
            EXPECT_NEAR(black[1], 0.0, 1e-6) << target;
        }
    }
}

TEST(CinemaKneeCubes, CornersGreyAxisAndGivenSamples)
{
    const unsigned sdrAndHlg[] = {0, 1, 8, 14, 6, 16};
    const unsigned pq[] = {5, 15};
    for (unsigned target : sdrAndHlg) {
        // At the white corner, the green value is full scale, 65535, for these ids and 49271 for
        // ids 5 and 15.
        EXPECT_EQ(cubeEntry(cinemaKneeCube(target), kMesh - 1, kMesh - 1, kMesh - 1, 1), 65535) << target;
    }
    for (unsigned target : pq) {
        EXPECT_EQ(cubeEntry(cinemaKneeCube(target), kMesh - 1, kMesh - 1, kMesh - 1, 1), 49271) << target;
    }
    const unsigned all[] = {0, 1, 5, 6, 8, 9, 14, 15, 16, 17};
    // For every id, the three channels on the grey axis are equal and do not decrease along it,
    // and the black corner is 0.
    for (unsigned target : all) {
        const std::span<const uint16_t> cube = cinemaKneeCube(target);
        ASSERT_EQ(cube.size(), kCinemaKneeCubeValues) << target;
        uint16_t previous = 0;
        for (int i = 0; i < kMesh; ++i) {
            const uint16_t red = cubeEntry(cube, i, i, i, 0);
            EXPECT_EQ(cubeEntry(cube, i, i, i, 1), red) << target << " grey " << i;
            EXPECT_EQ(cubeEntry(cube, i, i, i, 2), red) << target << " grey " << i;
            EXPECT_GE(red, previous) << target << " grey " << i;
            previous = red;
        }
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(cubeEntry(cube, 0, 0, 0, channel), 0) << target;
        }
    }
    // An unknown id yields an empty span, not a cube.
    EXPECT_TRUE(cinemaKneeCube(2).empty());

    // Grey values at grid points 0, 4, ... 32 of three cubes, sampled every fourth point.
    const struct {
        std::span<const uint16_t> cube;
        std::array<uint16_t, 9> grey;
    } samples[] = {
        {cinemaKneeCube(0), {0, 3327, 21627, 40794, 55057, 62364, 64809, 65493, 65535}},
        {cinemaKneeCube(5), {0, 3679, 18174, 29452, 37837, 43728, 47390, 49082, 49271}},
        {viewfinderPanelCube(), {0, 3068, 8137, 15956, 27333, 43303, 65164, 65535, 65535}},
    };
    for (const auto& sample : samples) {
        for (int k = 0; k < 9; ++k) {
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_EQ(cubeEntry(sample.cube, 4 * k, 4 * k, 4 * k, channel), sample.grey[static_cast<size_t>(k)])
                    << "grid point " << 4 * k;
            }
        }
    }
}

TEST(CinemaKneeLut, StartsAtRec1886WithTheCubeAlone)
{
    CinemaKneeLut lut;
    EXPECT_EQ(lut.getColorSpace(), 0);
    EXPECT_EQ(lut.getMix(), 1.0);
    // 8/32 falls exactly on grid point 8 of the 33-point axis, so no interpolation is involved:
    // the result is 21627, the third sample of cube 0 above.
    const double code = 8.0 / 32.0;
    double out[3];
    lut.evaluate(&out[0], &out[1], &out[2], code, code, code);
    EXPECT_NEAR(out[0], 21627.0 / 65535.0, 1e-12);

    // Mix 0 leaves only the analytic path, which maps black to 0.
    lut.setMix(0.0);
    lut.evaluate(&out[0], &out[1], &out[2], kBlackCode, kBlackCode, kBlackCode);
    for (double channel : out) {
        EXPECT_NEAR(channel, 0.0, 1e-12);
    }
}

TEST(CinemaKneeLut, RetargetsAndRefusesUnknownIds)
{
    CinemaKneeLut lut;
    ASSERT_EQ(lut.setColorSpace(5), 0);
    EXPECT_EQ(lut.setColorSpace(2), 3);
    EXPECT_EQ(lut.getColorSpace(), 5);
    double out[3];
    // Input 1.0 reaches the white corner of cube 5, whose green value is 49271.
    lut.evaluate(&out[0], &out[1], &out[2], 1.0, 1.0, 1.0);
    EXPECT_NEAR(out[1], 49271.0 / 65535.0, 1e-12);
}

TEST(CinemaKneeLut, MixBlendsAnalyticAndCubeClamped)
{
    // An off-grey colour, so each channel is checked on its own.
    const double r = 0.55;
    const double g = 0.42;
    const double b = 0.37;
    // ItuOdt at target 6 gives the analytic reference, and the LUT at colour space 6 with its
    // default mix of 1 gives the cube alone.
    ItuOdt odt;
    ASSERT_EQ(odt.setTarget(6), 0);
    double analytic[3];
    odt.evaluate(&analytic[0], &analytic[1], &analytic[2], r, g, b);
    CinemaKneeLut lut;
    ASSERT_EQ(lut.setColorSpace(6), 0);
    double cube[3];
    lut.evaluate(&cube[0], &cube[1], &cube[2], r, g, b);

    const struct {
        double mix;
        double weight;
    } cases[] = {{0.5, 0.5}, {-2.0, 0.0}, {0.0, 0.0}, {1.0, 1.0}, {3.0, 1.0}};
    for (const auto& c : cases) {
        lut.setMix(c.mix);
        double out[3];
        lut.evaluate(&out[0], &out[1], &out[2], r, g, b);
        for (int channel = 0; channel < 3; ++channel) {
            // Each channel is a linear blend: the analytic value plus the weight times the
            // difference between the cube and the analytic value.
            EXPECT_NEAR(out[channel], analytic[channel] + (cube[channel] - analytic[channel]) * c.weight, 1e-12)
                << "mix " << c.mix;
        }
    }
}

} // namespace
} // namespace camera_image_core::multicam_mode
