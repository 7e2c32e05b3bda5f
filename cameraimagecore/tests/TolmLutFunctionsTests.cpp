/*
 * Tests how the core hands out one-dimensional, RGB and 3D LUT functions, gain and offset triples
 * and white balance gains for pipeline nodes. Each test uses a TolmLookTestCore and sets its
 * per-branch monitor paths and parameters directly before making a request. Most requests need
 * colour LUTs installed with installColorLuts first, and signal code 7 with kNoColorLuts until
 * then. Results are checked by pointer identity against the installed marker objects, or by
 * evaluating the returned function at a few inputs. Unknown node ids answer code 4, and white
 * balance nodes answer 6 while no Quorcore dataset is set.
 */
#include "ExpectCicSignal.h"
#include "QuorcoreTestDataset.h"
#include "TolmLookTestCore.h"
#include "lutFunc/cicEvfBoost.h"
#include "lutFunc/cicPre3dShaper.h"

#include <gtest/gtest.h>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::TolmLookTestCore;

// Message signalled with code 7 by any request that needs colour LUTs before installColorLuts has
// run.
constexpr const char* kNoColorLuts =
    "The use of this method is only allowed after initializing the mColorLuts via the initializeQuorColorLuts method!";

// Evaluates an RGB LUT function at one input and returns only red; green and blue are discarded,
// so callers check each chain through red alone.
double redOf(const LutFuncRgb& function, double x)
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    function.evaluate(&r, &g, &b, x);
    return r;
}

TEST(TolmLutFunctions, CdlLutFollowsLookModeAndFalseColour)
{
    TolmLookTestCore core;
    // Before colour LUTs are installed the request is refused with code 7; the marker LUTs
    // installed next supply the pointers compared below.
    expectCicSignal([&] { core.getRgbLutFunc(0x4000025, 0); }, 7, kNoColorLuts);
    TestSupport::MarkerColorLuts& luts = core.installColorLuts(1);

    // MON A starts with the full look and no false colour, so code 0x25 of that branch is the CDL
    // triple itself.
    EXPECT_EQ(core.getRgbLutFunc(0x4000025, 0), &luts.getCdlTriple());
    core.path(MonitorBranchMonA).lookMode = LookModeWirelessVideo;
    EXPECT_EQ(core.getRgbLutFunc(0x4000025, 0), core.wirelessVideoTriple());
    core.path(MonitorBranchMonA).falseColor = 1;
    // False colour on top of wireless video gives a third distinct function, and switching back to
    // the full look leaves only the false colour LUT.
    EXPECT_EQ(core.getRgbLutFunc(0x4000025, 0), core.wirelessVideoWithFalseColor());
    core.path(MonitorBranchMonA).lookMode = LookModeFull;
    EXPECT_EQ(core.getRgbLutFunc(0x4000025, 0), core.falseColorLut());

    core.path(MonitorBranchMonB).lookMode = LookModeBypassedAlternate;
    // MON B has its own path, so MON A's false colour does not reach it; in the alternate bypassed
    // mode its LUT passes 0.3 through unchanged.
    EXPECT_DOUBLE_EQ(redOf(*core.getRgbLutFunc(0x8000025, 0), 0.3), 0.3);
    // An id without branch bits, and code 0x2C on MON A, are both unknown to the RGB LUT request.
    expectCicSignal([&] { core.getRgbLutFunc(0x25, 0); }, 4, "Unknown rgb lut node");
    expectCicSignal([&] { core.getRgbLutFunc(0x400002C, 0); }, 4, "Unknown rgb lut node");
}

TEST(TolmLutFunctions, ViewfinderCdlChainsStayIndependentPerBranch)
{
    TolmLookTestCore core;
    TestSupport::MarkerColorLuts& luts = core.installColorLuts(1);
    // Every chain below therefore starts by halving red.
    luts.setCdlParameter(3011, 0.5); // red slope

    core.path(MonitorBranchEvfA).evfBoost = 1;
    core.path(MonitorBranchEvfA).lutPathMode = 1;
    // EVF A gets the boost plus the shaper of lutPathMode 1, while the TFT gets only the CDL, so
    // the two chains must be separate objects.
    const LutFuncRgb* evf = core.getRgbLutFunc(0x1000025, 0);
    const LutFuncRgb* tft = core.getRgbLutFunc(0x10000025, 0);
    ASSERT_NE(evf, tft);

    const EvfBoost boost;
    const Pre3dShaper shaper(0.09286412512218964, 0.0625);
    // Expected EVF red applies the slope first, then the boost, then the shaper; for x = 0.7 the
    // boost sees 0.35.
    const auto expectedEvf = [&](double x) { return redOf(shaper, redOf(boost, 0.5 * x)); };
    for (const double x : {0.0, 0.2, 0.7, 1.0}) {
        EXPECT_NEAR(redOf(*evf, x), expectedEvf(x), 1e-12) << x;
        EXPECT_NEAR(redOf(*tft, x), 0.5 * x, 1e-12) << x;
    }
    // A request for EVF B leaves EVF A's chain as it was.
    core.getRgbLutFunc(0x2000025, 0);
    EXPECT_NEAR(redOf(*evf, 0.7), expectedEvf(0.7), 1e-12);

    core.path(MonitorBranchEvfA).lutPathMode = 0;
    // With lutPathMode 0 the shaper drops out, leaving only boost(0.5 * 0.7) = boost(0.35).
    EXPECT_NEAR(redOf(*core.getRgbLutFunc(0x1000025, 0), 0.7), redOf(boost, 0.35), 1e-12);
    core.path(MonitorBranchEvfA).lutPathMode = 2; // the shaper again
    EXPECT_NEAR(redOf(*core.getRgbLutFunc(0x1000025, 0), 0.7), expectedEvf(0.7), 1e-12);
}

TEST(TolmLutFunctions, CalibrationLutAppliesOnlyToCalibratedViewfinderSpaces)
{
    TolmLookTestCore core;
    // Code 0x2C on EVF A works without any colour LUTs installed, and with the path's initial
    // settings it is an identity.
    const LutFuncRgb* identity = core.getRgbLutFunc(0x100002C, 0);
    EXPECT_DOUBLE_EQ(redOf(*identity, 0.4), 0.4);

    core.path(MonitorBranchEvfA).lutPathMode = 2;
    core.path(MonitorBranchEvfB).lutPathMode = 3;
    core.path(MonitorBranchEvfB).colorSpace = core.getColorSpace(ColorSpaceViewfinderOledHdr);
    // lutPathMode 2 on EVF A yields a calibration LUT that moves 0.4, while EVF B, with mode 3 and
    // the HDR panel space, gets its own object.
    const LutFuncRgb* evfA = core.getRgbLutFunc(0x100002C, 0);
    const double sdrValue = redOf(*evfA, 0.4);
    const LutFuncRgb* evfB = core.getRgbLutFunc(0x200002C, 0);
    ASSERT_NE(evfA, evfB);
    EXPECT_NE(sdrValue, 0.4);
    // Building EVF B's LUT must not alter EVF A's, which still returns the value read before.
    EXPECT_EQ(redOf(*evfA, 0.4), sdrValue);

    core.path(MonitorBranchEvfA).colorSpace = core.getColorSpace(ColorSpaceRec1886);
    // Rec1886 is not one of the calibrated viewfinder spaces, so the LUT is identity again even
    // though lutPathMode is still 2.
    EXPECT_DOUBLE_EQ(redOf(*core.getRgbLutFunc(0x100002C, 0), 0.4), 0.4);
}

TEST(TolmLutFunctions, OneDimensionalLuts)
{
    TolmLookTestCore core;
    // With true as the second argument the node is read without setting its used flag, as the face
    // detection checks below show.
    const LutFunc* tft = core.getLutFunc(0x10000025, true);
    EXPECT_NEAR(tft->evaluate(0.4589), 0.5644, 1e-9); // a knot of the TFT tone curve
    core.path(MonitorBranchTft).lookMode = LookModeBypassed;
    // Bypassing the TFT look turns its tone curve into an identity.
    EXPECT_DOUBLE_EQ(core.getLutFunc(0x10000025, true)->evaluate(0.4589), 0.4589);

    const LutFunc* faceDetect = core.getLutFunc(55, true);
    // The read with true leaves used at 0; only the later read with false sets it to 1.
    EXPECT_EQ(core.getNode(55, 0x10)->used, 0);
    EXPECT_NEAR(faceDetect->evaluate(12.0 / 32.0), 40794.0 / 65535.0, 1e-12);
    core.getLutFunc(55, false);
    EXPECT_EQ(core.getNode(55, 0x10)->used, 1);
    // Code 0x25 on EVF A, which getRgbLutFunc serves, is unknown to the one-dimensional request.
    expectCicSignal([&] { core.getLutFunc(0x1000025, false); }, 4, "Unknown lut node");
}

TEST(TolmLut3d, ViewfinderLuminanceLevelChecks)
{
    TolmLookTestCore core;
    // mode is also an output: it is overwritten with the mode of the returned LUT, 1 for the full
    // chain and 0 for the bypass, and starting at 9 shows the call writes it.
    LutMode mode = 9;
    expectCicSignal([&] { core.do_get3dLut(0x100000A, mode); }, 7, kNoColorLuts);
    core.installColorLuts(1);
    TolmMonitorPath& evf = core.path(MonitorBranchEvfA);

    // Parameter 0x1001BBC holds the luminance level; with the EVF SDR space selected, 5 lies
    // outside the accepted [0, 2].
    core.findParameter(0x1001BBC).value = 5;
    expectCicSignal([&] { core.do_get3dLut(0x100000A, mode); }, 7,
                    "A Monitoring 3D-Lut was requested with an EVF-SDR color space selected but a luminance level "
                    "set outside of the [0, 2] range!");

    evf.colorSpace = core.getColorSpace(ColorSpaceViewfinderOledHdr);
    core.findParameter(0x1001BBC).value = 1;
    expectCicSignal([&] { core.do_get3dLut(0x100000A, mode); }, 7,
                    "A Monitoring 3D-Lut was requested with an EVF-HDR color space selected but a luminance level "
                    "!= 3 which is required for EVF HDR viewing!");
    // Level 3 is the only value accepted with the HDR space, and it then shows in both calibrated
    // spaces.
    core.findParameter(0x1001BBC).value = 3;
    ASSERT_NE(core.do_get3dLut(0x100000A, mode), nullptr);
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(evf.calibratedSdr->getLuminanceLevel(), 3);
    EXPECT_EQ(evf.calibratedHdr->getLuminanceLevel(), 3);

    // With false colour on EVF A the 3D LUT is bypassed and returns each channel unchanged.
    evf.falseColor = 1;
    LutFunc3D* bypassed = core.do_get3dLut(0x100000A, mode);
    EXPECT_EQ(mode, 0u);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    bypassed->evaluate(&r, &g, &b, 0.1, 0.2, 0.3);
    EXPECT_EQ(r, 0.1);
    EXPECT_EQ(b, 0.3);
}

TEST(TolmLut3d, ChainsForATargetColourSpace)
{
    TolmLookTestCore core;
    // 27 * 3 values hold a cube of 3 points per axis: 3^3 = 27 entries of three channels each.
    uint16_t cube[27 * 3] = {};
    // Without colour LUTs, get3dLut returns 7 instead of signalling it.
    EXPECT_EQ(core.get3dLut(10, 3, cube, LutOrderInterleaved, 65535, ColorSpaceRec1886), 7);
    TestSupport::MarkerColorLuts& luts = core.installColorLuts(1);
    EXPECT_EQ(core.get3dLut(10, 3, cube, LutOrderInterleaved, 65535, ColorSpaceViewfinderOledSdr), 27);
    EXPECT_EQ(core.get3dLut(10, 3, cube, LutOrderInterleaved, 65535, ColorSpaceViewfinderOledHdr), 27);
    // The target colour space passed in reaches the installed LUTs, as their lastColorSpace
    // records.
    EXPECT_EQ(core.get3dLut(41, 3, cube, LutOrderInterleaved, 65535, ColorSpaceRec2100Pq), 0);
    EXPECT_EQ(luts.lastColorSpace, core.getColorSpace(ColorSpaceRec2100Pq));
    EXPECT_EQ(core.get3dLut(42, 3, cube, LutOrderInterleaved, 65535, ColorSpaceRec1886), 4);

    core.setMulticamModeValue(1);
    // In multicam mode node 41 returns the same object on each call, and it differs from node
    // 10's.
    EXPECT_EQ(core.do_get3dLut(41, ColorSpaceRec1886), core.do_get3dLut(41, ColorSpaceRec1886));
    EXPECT_NE(core.do_get3dLut(41, ColorSpaceRec1886), core.do_get3dLut(10, ColorSpaceRec1886));
}

TEST(TolmGains, NormalizationAndMezzanineGainOffsets)
{
    TolmLookTestCore core;
    // Parameters 0x1001771 and 0x1001772 supply the gain and offset that node 0x100000B reports:
    // slots 0 to 2 hold the gain and slots 3 to 5 the offset.
    core.findParameter(0x1001771).value = 1.25;
    core.findParameter(0x1001772).value = 0.125;
    double values[6] = {};
    ASSERT_EQ(core.getRgbGainOffset(0x100000B, values), 0);
    EXPECT_EQ(values[0], 1.25);
    EXPECT_EQ(values[2], 1.25);
    EXPECT_EQ(values[3], 0.125);
    // A successful read marks the node's code 0x23 entry as used.
    EXPECT_EQ(core.getNode(0x100000B, 0x23)->used, 1);

    ASSERT_EQ(core.getRgbGainOffset(43, values), 0);
    // Node 43 reports fixed fractions that do not depend on those two parameters.
    EXPECT_EQ(values[0], 7008.0 / 8191.0);
    EXPECT_EQ(values[1], 7168.0 / 8191.0);
    EXPECT_EQ(values[2], 7168.0 / 8191.0);
    EXPECT_EQ(values[5], 256.0 / 4095.0);
    // Code 9 on EVF A has no gain and offset, so the request returns 4.
    EXPECT_EQ(core.getRgbGainOffset(0x1000009, values), 4);
}

TEST(TolmGains, QuorcoreWhiteBalanceIsClampedIntoTheDatasetLimits)
{
    TolmLookTestCore core;
    RgbGain gain;
    // Without a Quorcore dataset both white balance nodes answer 6.
    EXPECT_EQ(core.getRgbGain(47, gain), 6);
    EXPECT_EQ(core.getRgbGain(51, gain), 6);

    double red = 0.0;
    double blue = 0.0;
    // The unclamped red and blue gains for the current temperature and tint serve as reference
    // values for the limits set next.
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, core.getColorTemperature(), core.getTint()), 0);
    QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
    dataset.whitebalanceClipMinRed = 0.1;
    // The red maximum sits at 80 % of the unclamped red, so red must be clipped, while blue stays
    // inside [0.1, 100] and keeps its computed value.
    dataset.whitebalanceClipMaxRed = red * 0.8;
    dataset.whitebalanceClipMinBlue = 0.1;
    dataset.whitebalanceClipMaxBlue = 100.0;
    core.getQuorcoreHandler().setDataset(&dataset);

    ASSERT_EQ(core.getRgbGain(47, gain), 0);
    EXPECT_EQ(gain.red, red * 0.8);
    EXPECT_EQ(gain.green, 1.0);
    EXPECT_EQ(gain.blue, blue);
    ASSERT_EQ(core.getRgbGain(51, gain), 0);
    // Node 51 reports unclamped over clamped red, 1 / 0.8 = 1.25; for example, a red of 2.0
    // clamped to 1.6 gives 2.0 / 1.6.
    EXPECT_DOUBLE_EQ(gain.red, 1.0 / 0.8);
    EXPECT_EQ(gain.green, 1.0);
    EXPECT_EQ(gain.blue, 1.0);

    // Monochrome mode forces neutral red and blue gains on node 47.
    core.setMonochromeMode();
    ASSERT_EQ(core.getRgbGain(47, gain), 0);
    EXPECT_EQ(gain.red, 1.0);
    EXPECT_EQ(gain.blue, 1.0);
    // Code 2 on EVF A answers 4 to the gain request.
    EXPECT_EQ(core.getRgbGain(0x1000002, gain), 4);
}

} // namespace
} // namespace camera_image_core
