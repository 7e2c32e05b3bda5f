/*
 * Tests the hue-segment colour correction by building segment arrays, passing them to
 * MccController::setSegments, and running test colours through the controller's LUT. Hue and
 * chroma are read back with the same YCbCr matrix the helpers use. The callback given to the
 * controller counts the changes, so each test can tell an accepted call from a refused one. The
 * tests also cover reset, refusal of out-of-range records and an empty callback. They check that
 * two controllers stay independent, including on two threads, and they check the isolate preview
 * of MccLut.
 */
#include "multicamMode/cicMccController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace camera_image_core::multicam_mode {
namespace {

// An RGB triple in doubles, the form that the LUT's evaluate reads and writes through pointers.
struct Colour {
    double r, g, b;
};

// RGB of luma y with chroma c at hue degrees in the correction's Cb/Cr convention.
Colour colourAtHue(double degrees, double chroma = 0.1, double luma = 0.5)
{
    // Cb is the cosine and Cr the sine of the hue, so 0 degrees points along +Cb and 90 along +Cr.
    // The return line is the inverse BT.601 full-range YCbCr-to-RGB matrix.
    const double radians = degrees * 3.14159265358979 / 180.0;
    const double cb = chroma * std::cos(radians);
    const double cr = chroma * std::sin(radians);
    return {luma + 1.402 * cr, luma - 0.344136 * cb - 0.714136 * cr, luma + 1.772 * cb};
}

double hueOf(const Colour& c)
{
    // This is the forward matrix that matches colourAtHue, so hueOf(colourAtHue(h)) gives h back
    // for h in (-180, 180]. Luma drops out because the coefficients of the Cb row and of the Cr
    // row each sum to zero.
    const double cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
    const double cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
    return std::atan2(cr, cb) * 180.0 / 3.14159265358979;
}

Colour apply(const MccController& controller, const Colour& in)
{
    Colour out{};
    // evaluate takes the three output pointers first and the input channels after them.
    controller.getLut().evaluate(&out.r, &out.g, &out.b, in.r, in.g, in.b);
    return out;
}

MccController::Segments rotationOfFirstSegment(float hueShift)
{
    // Brace initialisation leaves every field not set below at its default or zero, so segment 0
    // is the only enabled one.
    MccController::Segments segments{};
    for (size_t i = 0; i < segments.size(); ++i) {
        // Each record gets its index and a 60-degree width centred at 60*i: segment 0 sits at hue
        // 0 and segment 3 at 180, the same grid the first test checks in the defaults.
        segments[i].segment = i;
        segments[i].width = 60.0F;
        segments[i].hue = 60.0F * static_cast<float>(i);
    }
    // With segment 0 enabled alone, hue 20 inside its window turns by hueShift, while red at about
    // 108.6 lies outside it.
    segments[0].enabled = 1;
    segments[0].hueShift = hueShift;
    return segments;
}

void expectSameColour(const Colour& a, const Colour& b, double tolerance)
{
    EXPECT_NEAR(a.r, b.r, tolerance);
    EXPECT_NEAR(a.g, b.g, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
}

// A fresh controller must not fire the callback and must report a default LUT. The pass-through
// holds only for inputs in range, as the last check shows.
TEST(MccController, DefaultsLeaveColoursUnchangedApartFromClamping)
{
    int changes = 0;
    MccController controller([&] { ++changes; });
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(controller.getLut().isDefault());
    EXPECT_EQ(controller.getDefaults()[3].hue, 180.0F);
    EXPECT_EQ(controller.getDefaults()[3].width, 60.0F);
    // Hue 250 comes back from atan2 as -110, but only RGB is compared here, so the wrap does not
    // matter.
    for (double hue : {0.0, 20.0, 108.6, 250.0}) {
        const Colour in = colourAtHue(hue);
        expectSameColour(apply(controller, in), in, 1e-5);
    }
    // Channels outside [0, 1] are clamped one by one: 1.4 becomes 1.0 and -0.2 becomes 0.0, while
    // 0.5 passes as it is.
    const Colour out = apply(controller, {1.4, -0.2, 0.5});
    expectSameColour(out, {1.0, 0.0, 0.5}, 1e-5);
}

TEST(MccController, RotatesHuesInsideTheWindowOnly)
{
    int changes = 0;
    MccController controller([&] { ++changes; });
    // Acceptance returns 0 and fires the callback exactly once.
    ASSERT_EQ(controller.setSegments(rotationOfFirstSegment(30.0F)), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(controller.getLut().isDefault());
    // Hue 20 is inside segment 0's window, so a shift of +30 reads back as 50.
    EXPECT_NEAR(hueOf(apply(controller, colourAtHue(20.0))), 50.0, 1e-3);
    const Colour red{1.0, 0.0, 0.0};
    // Pure red has Cb -0.168736 and Cr 0.5, so atan2 gives about 108.6 degrees, outside the
    // window, and red must pass unchanged.
    EXPECT_NEAR(hueOf(red), 108.6, 0.1);
    expectSameColour(apply(controller, red), red, 1e-5);

    // reset fires the callback a second time and restores the default LUT, so hue 20 reads back as
    // 20 again.
    controller.reset();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(controller.getLut().isDefault());
    EXPECT_NEAR(hueOf(apply(controller, colourAtHue(20.0))), 20.0, 1e-3);
}

TEST(MccController, SaturationRaisesChromaInsideTheWindow)
{
    MccController controller([] {});
    MccController::Segments segments = rotationOfFirstSegment(0.0F);
    // Saturation is given in percent: 99.9 is stored in getConverted as 0.999.
    segments[0].saturation = 99.9F;
    ASSERT_EQ(controller.setSegments(segments), 0);
    EXPECT_NEAR(controller.getConverted()[0].saturation, 0.999F, 1e-6F);
    const Colour out = apply(controller, colourAtHue(10.0, 0.04));
    const double cb = -0.168736 * out.r - 0.331264 * out.g + 0.5 * out.b;
    const double cr = 0.5 * out.r - 0.418688 * out.g - 0.081312 * out.b;
    // The expected chroma is c^(1 - s/2): 0.04^(1 - 0.4995) = 0.04^0.5005, about 0.1997, nearly
    // five times the input chroma.
    EXPECT_NEAR(std::sqrt(cb * cb + cr * cr), std::pow(0.04, 1.0 - 0.999 / 2.0), 1e-4);
}

TEST(MccController, OutOfRangeRecordsAreRefusedAndChangeNothing)
{
    int changes = 0;
    MccController controller([&] { ++changes; });
    ASSERT_EQ(controller.setSegments(rotationOfFirstSegment(30.0F)), 0);
    // Each lambda spoils one field of record 4. Everything else is a valid set with a shift of
    // -40, so an accepted call would show up in both the callback count and the hue read back.
    const std::function<void(MccSegment&)> faults[] = {
        [](MccSegment& s) { s.segment = 6; },
        [](MccSegment& s) { s.hue = 360.0F; },
        [](MccSegment& s) { s.width = 180.0F; },
        [](MccSegment& s) { s.softness = 100.5F; },
        [](MccSegment& s) { s.chromaLimit = -1.0F; },
        [](MccSegment& s) { s.hueShift = 179.8F; },
        [](MccSegment& s) { s.saturation = -100.0F; },
        [](MccSegment& s) { s.luma = std::numeric_limits<float>::quiet_NaN(); },
    };
    for (const auto& fault : faults) {
        MccController::Segments segments = rotationOfFirstSegment(-40.0F);
        fault(segments[4]);
        // Code 3 means refused, and the whole array is dropped, not just record 4.
        EXPECT_EQ(controller.setSegments(segments), 3);
    }
    // Only the first setSegments fired the callback, and segment 0 still shifts by 30.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.getSegments()[0].hueShift, 30.0F);
    EXPECT_NEAR(hueOf(apply(controller, colourAtHue(20.0))), 50.0, 1e-3);
}

TEST(MccController, EmptyCallbackThrowsAfterTheUpdate)
{
    // The stored callback is an empty std::function, and calling it throws std::bad_function_call.
    MccController controller{std::function<void()>()};
    EXPECT_THROW(controller.setSegments(rotationOfFirstSegment(30.0F)), std::bad_function_call);
    // The throw comes after the LUT was rebuilt, so the +30 rotation is already in effect.
    EXPECT_NEAR(hueOf(apply(controller, colourAtHue(20.0))), 50.0, 1e-3);
    EXPECT_THROW(controller.reset(), std::bad_function_call);
}

// Each controller (each clip) keeps its own segments: building or setting another leaves it alone.
TEST(MccController, TwoControllersDoNotShareSegments)
{
    MccController first([] {});
    ASSERT_EQ(first.setSegments(rotationOfFirstSegment(30.0F)), 0);
    MccController second([] {});
    EXPECT_NEAR(hueOf(apply(first, colourAtHue(20.0))), 50.0, 1e-3);
    // The second controller starts from defaults even though the first was changed before it was
    // built.
    EXPECT_NEAR(hueOf(apply(second, colourAtHue(20.0))), 20.0, 1e-3);

    ASSERT_EQ(second.setSegments(rotationOfFirstSegment(-15.0F)), 0);
    EXPECT_NEAR(hueOf(apply(first, colourAtHue(20.0))), 50.0, 1e-3);
    EXPECT_NEAR(hueOf(apply(second, colourAtHue(20.0))), 5.0, 1e-3);
    // Resetting the second controller leaves the first controller's +30 rotation in place.
    second.reset();
    EXPECT_NEAR(hueOf(apply(first, colourAtHue(20.0))), 50.0, 1e-3);
}

// Two image cores on their own threads each set and evaluate their own controller.
TEST(MccController, ControllersOnTwoThreadsDoNotRace)
{
    // Each thread builds its own controller, so no state is shared between them. The 200 rounds
    // give any interleaving a chance to show up as a wrong hue.
    auto drive = [](float hueShift, double* hue) {
        MccController controller([] {});
        for (int i = 0; i < 200; ++i) {
            controller.setSegments(rotationOfFirstSegment(hueShift));
            *hue = hueOf(apply(controller, colourAtHue(20.0)));
        }
    };
    double firstHue = 0.0;
    double secondHue = 0.0;
    // Each thread writes its own double, and the doubles are read only after join.
    std::thread first(drive, 30.0F, &firstHue);
    std::thread second(drive, -15.0F, &secondHue);
    first.join();
    second.join();
    EXPECT_NEAR(firstHue, 50.0, 1e-3);
    EXPECT_NEAR(secondHue, 5.0, 1e-3);
}

TEST(MccLut, IsolateGreysHuesOutsideTheSegment)
{
    MccLut lut;
    // With the preview arguments (true, 0, false), a colour outside segment 0's window becomes a
    // grey at its luma, 0.5 here, and a colour inside passes unchanged.
    lut.setPreview(true, 0, false);
    const Colour inside = colourAtHue(10.0);
    const Colour outside = colourAtHue(200.0);
    Colour out{};
    lut.evaluate(&out.r, &out.g, &out.b, outside.r, outside.g, outside.b);
    expectSameColour(out, {0.5, 0.5, 0.5}, 1e-5);
    lut.evaluate(&out.r, &out.g, &out.b, inside.r, inside.g, inside.b);
    expectSameColour(out, inside, 1e-5);
}

} // namespace
} // namespace camera_image_core::multicam_mode
