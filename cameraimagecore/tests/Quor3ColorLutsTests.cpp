/*
 * Tests the third-generation colour-LUT slots, using MarkerColorLuts over a ColorLutsTestCore.
 * Covered are the CDL and saturation parameters, the log2log and custom DRT cubes with their
 * parameters and refusals, and the stage order getLut3dChain builds for each output. Also covered
 * are the knee and MCC stages, the ten-stage limit and normalization. chainOf builds a chain for
 * kBranch and names its stages through describeChain, so each expectation reads as a list of stage
 * names.
 */
#include "ExpectCicSignal.h"
#include "Quor3ColorLutsTestCore.h"
#include "Quor3ColorLutsTestSupport.h"

#include "lutFunc3D/cicLut3DWithIntensity.h"
#include "multicamMode/cicCinemaKneeLut.h"
#include "multicamMode/cicMccLut.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using multicam_mode::CinemaKneeLut;
using multicam_mode::MccLut;
using Names = std::vector<std::string>;
using TestSupport::describeChain;
using TestSupport::expectCicSignal;

// The smallest mesh the tests use; setLog2LogLut refuses mesh 1 below.
constexpr int kMesh = 2;
// Cube codes are divided by this scale, so a constant code of 32768 evaluates to 32768 / 65535.
constexpr int kScale = 65535;
// The test cases expect the viewfinder chains to pass this value to getMonitorDisplayColorSpace as
// the monitor id.
constexpr unsigned kBranch = 0x04000000;
constexpr const char* kNoLog2Log = "No Log2Log 3D-LUT set";
constexpr const char* kUnsupportedOutput = "Unsupported output Color Space";

// A mesh-2 cube whose every entry is value (interleaved).
std::vector<uint16_t> constantCube(uint16_t value)
{
    // 3 channels times 2 * 2 * 2 lattice points gives 24 entries.
    return std::vector<uint16_t>(3 * kMesh * kMesh * kMesh, value);
}

class Quor3ColorLutsTest : public ::testing::Test {
protected:
    const DisplayColorSpaceBase* output(ColorSpace index) const { return core.getColorSpace(index); }

    // Both DRTs share m_cube; only their colour spaces differ, so the chains are told apart by
    // space alone.
    void setDrts(ColorSpace sdr, ColorSpace hdr)
    {
        luts.setCustomDrts(kMesh, LutOrderInterleaved, kScale, sdr, m_cube.data(), kMesh, LutOrderInterleaved, kScale,
                           hdr, m_cube.data());
    }

    void setLog2Log() { luts.setLog2LogLut(kMesh, m_cube.data(), LutOrderInterleaved, kScale); }

    // The knee and MCC are also passed to describeChain, so their stages are named instead of
    // showing as "?".
    Names chainOf(ColorSpace out, bool withCdl = false, MccLut* mcc = nullptr, CinemaKneeLut* knee = nullptr,
                  bool preShaped = false)
    {
        return describeChain(luts.getLut3dChain(output(out), withCdl, mcc, knee, kBranch, preShaped), luts, knee, mcc);
    }

    TestSupport::ColorLutsTestCore core;
    // Declared after core so the core already exists when the luts are built with its address. The
    // second argument is what the normalization tests treat as the mode.
    TestSupport::MarkerColorLuts luts{&core, 2};

private:
    std::vector<uint16_t> m_cube = constantCube(30000);
};

TEST_F(Quor3ColorLutsTest, CdlParametersShapeTheCdlStageAndOtherIdsAreRefused)
{
    luts.setCdlParameter(3001, 0.1); // red offset
    luts.setCdlParameter(3012, 2.0); // green slope
    luts.setCdlParameter(3023, 2.0); // blue power
    const LutFunc3D* chain = luts.getLut3dChain(output(ColorSpaceRec1886), true, nullptr, nullptr, kBranch, false);
    EXPECT_EQ(describeChain(chain, luts), (Names{"cdl", "saturation", "drt"}));
    double rgb[3];
    // Traced: red 0.2 + 0.1 = 0.3, green 0.2 * 2 = 0.4 and blue 0.2 ^ 2 = 0.04. The identity
    // saturation and the unit-gain, zero-offset DRT marker pass these values through.
    chain->evaluate(&rgb[0], &rgb[1], &rgb[2], 0.2, 0.2, 0.2);
    EXPECT_NEAR(rgb[0], 0.3, 1e-12);
    EXPECT_NEAR(rgb[1], 0.4, 1e-12);
    EXPECT_NEAR(rgb[2], 0.04, 1e-12);

    EXPECT_EQ(chainOf(ColorSpaceRec1886), (Names{"drt"})) << "without CDL the chain has no CDL stages";
    // Ids next to the three accepted ones are refused with an unknown-id signal.
    for (const unsigned id : {3000U, 3004U, 3010U, 3014U, 3024U, 3031U}) {
        expectCicSignal([&] { luts.setCdlParameter(id, 1.0); }, ErrorCodeUnknownId, "Unknown parameter");
    }
}

TEST_F(Quor3ColorLutsTest, SaturationBlendsIdentityWithTheLumaRows)
{
    const double luma[3] = {0.2126, 0.7152, 0.0722};
    const double* matrix = luts.getSaturationMatrix();
    // i % 4 == 0 selects entries 0, 4 and 8, the diagonal of the row-major 3x3 matrix.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(matrix[i], i % 4 == 0 ? 1.0 : 0.0) << "identity at construction, entry " << i;
    }
    // At saturation 0 every row holds the Rec.709 luma weights, so each output is the input's
    // luma.
    luts.setSaturation(0.0);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(matrix[3 * row + c], luma[c], 1e-15) << row << "," << c;
        }
    }
    const LutFunc3D* chain = luts.getLut3dChain(output(ColorSpaceRec1886), true, nullptr, nullptr, kBranch, false);
    double rgb[3];
    // Pure red gives 1 * 0.2126 on all three channels, an equal grey.
    chain->evaluate(&rgb[0], &rgb[1], &rgb[2], 1.0, 0.0, 0.0);
    EXPECT_NEAR(rgb[0], 0.2126, 1e-12);
    EXPECT_NEAR(rgb[1], 0.2126, 1e-12);
    EXPECT_NEAR(rgb[2], 0.2126, 1e-12);

    // At 0.5 the matrix is half identity plus half luma: diagonal entries are 0.5 + 0.5 * weight
    // and the others are 0.5 * weight.
    luts.setSaturation(0.5);
    EXPECT_NEAR(matrix[0], 0.5 + 0.5 * 0.2126, 1e-15);
    EXPECT_NEAR(matrix[1], 0.5 * 0.7152, 1e-15);
    EXPECT_NEAR(matrix[8], 0.5 + 0.5 * 0.0722, 1e-15);
}

TEST_F(Quor3ColorLutsTest, IntensityAloneDoesNotMakeALog2LogLut)
{
    EXPECT_EQ(luts.setLutIntensity(0.25), 0.25);
    EXPECT_FALSE(luts.hasLog2LogLut());
    // All four log2log ids report the same missing-data signal while no cube is set.
    for (const unsigned id : {10U, 20010U, 42U, 20000U}) {
        expectCicSignal([&] { luts.getLut3dNode(id); }, ErrorCodeDataMissing, kNoLog2Log);
    }
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderInterleaved;
    ColorSpace space = ColorSpaceRec1886;
    expectCicSignal([&] { luts.get3dLutParam(20000, scale, mesh, order, space); }, ErrorCodeDataMissing, kNoLog2Log);
    EXPECT_EQ(chainOf(ColorSpaceRec1886), (Names{"drt"}));

    setLog2Log();
    EXPECT_TRUE(luts.hasLog2LogLut());
    // Nodes 10 and 20010 give the intensity-wrapped cube. Nodes 42 and 20000 give a different
    // object, shared between those two.
    const auto* withIntensity = dynamic_cast<const Lut3DWithIntensity*>(luts.getLut3dNode(10));
    ASSERT_NE(withIntensity, nullptr);
    EXPECT_EQ(withIntensity->getIntensity(), 0.25) << "the intensity set before the cube is kept";
    EXPECT_EQ(luts.getLut3dNode(20010), withIntensity);
    EXPECT_NE(luts.getLut3dNode(42), withIntensity);
    EXPECT_EQ(luts.getLut3dNode(20000), luts.getLut3dNode(42));
    EXPECT_EQ(chainOf(ColorSpaceRec1886), (Names{"log2log", "drt"}));
}

TEST_F(Quor3ColorLutsTest, Log2LogCubeIsACopyDescribedByItsParameters)
{
    std::vector<uint16_t> cube = constantCube(32768);
    // Planar order here, so the order check below cannot pass merely because the order matches the
    // interleaved default.
    luts.setLog2LogLut(kMesh, cube.data(), LutOrderPlanar, kScale);
    // Clearing the source after installing it still leaves the value 32768 / 65535 at evaluation,
    // which shows the cube was copied.
    cube.assign(cube.size(), 0); // the caller's buffer may change or go once installed
    double rgb[3];
    luts.getLut3dNode(42)->evaluate(&rgb[0], &rgb[1], &rgb[2], 0.3, 0.6, 0.9);
    EXPECT_NEAR(rgb[1], 32768.0 / kScale, 1e-12);

    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderInterleaved;
    ColorSpace space = ColorSpaceNone;
    // Id 20010 reports the scale, mesh and order given at installation, and a fixed colour space.
    luts.get3dLutParam(20010, scale, mesh, order, space);
    EXPECT_EQ(scale, kScale);
    EXPECT_EQ(mesh, kMesh);
    EXPECT_EQ(order, LutOrderPlanar);
    EXPECT_EQ(space, ColorSpaceRuga4Telu4);

    // Refused cubes leave the installed one in place.
    expectCicSignal([&] { luts.setLog2LogLut(kMesh, nullptr, LutOrderInterleaved, kScale); }, ErrorCodeIllegalValue,
                    "No 3D-LUT data given");
    // Mesh 1 is refused, and the evaluation below still sees the earlier cube.
    expectCicSignal([&] { luts.setLog2LogLut(1, cube.data(), LutOrderInterleaved, kScale); }, ErrorCodeIllegalValue,
                    "Illegal mesh size of 3D-LUT");
    luts.getLut3dNode(10)->evaluate(&rgb[0], &rgb[1], &rgb[2], 0.3, 0.6, 0.9);
    EXPECT_NEAR(rgb[0], 32768.0 / kScale, 1e-12);
}

TEST_F(Quor3ColorLutsTest, UnknownAndMissingCubesAreRefused)
{
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderInterleaved;
    ColorSpace space = ColorSpaceNone;
    // Id 11 is no 3D-LUT node. Id 10 is a node, but get3dLutParam refuses it as a parameter id.
    expectCicSignal([&] { luts.getLut3dNode(11); }, ErrorCodeUnknownId, "Unknown 3D-LUT node");
    expectCicSignal([&] { luts.get3dLutParam(10, scale, mesh, order, space); }, ErrorCodeIllegalValue,
                    "Unsupported ID for user defined LUT");
    expectCicSignal([&] { luts.getLut3dNode(20001); }, ErrorCodeDataMissing, "No SDR DRT 3D-LUT set");
    expectCicSignal([&] { luts.getLut3dNode(20002); }, ErrorCodeDataMissing, "No HDR DRT 3D-LUT set");
    expectCicSignal([&] { luts.get3dLutParam(20001, scale, mesh, order, space); }, ErrorCodeDataMissing,
                    "No SDR DRT 3D-LUT set");
    expectCicSignal([&] { luts.get3dLutParam(20002, scale, mesh, order, space); }, ErrorCodeDataMissing,
                    "No HDR DRT 3D-LUT set");
}

TEST_F(Quor3ColorLutsTest, CustomDrtsKeepTheirColorSpacesUntilReset)
{
    EXPECT_FALSE(luts.hasCustomDrts());
    setDrts(ColorSpaceViewfinderTftSdr, ColorSpaceRec2100Hlg);
    setLog2Log();
    EXPECT_TRUE(luts.hasCustomDrts());
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderPlanar;
    ColorSpace space = ColorSpaceNone;
    // The order reported is the DRT's interleaved order, which overwrites the planar value set
    // just before.
    luts.get3dLutParam(20001, scale, mesh, order, space);
    EXPECT_EQ(space, ColorSpaceViewfinderTftSdr);
    EXPECT_EQ(order, LutOrderInterleaved);
    luts.get3dLutParam(20002, scale, mesh, order, space);
    EXPECT_EQ(space, ColorSpaceRec2100Hlg);

    // A colour space without an entry leaves the DRT without one.
    setDrts(ColorSpaceCustomMatrix, ColorSpaceRec2100Pq);
    luts.get3dLutParam(20001, scale, mesh, order, space);
    EXPECT_EQ(space, ColorSpaceNone);

    // A reset clears both the DRTs and the log2log cube, so only the marker rendering is left.
    luts.resetLuts();
    EXPECT_FALSE(luts.hasCustomDrts());
    EXPECT_FALSE(luts.hasLog2LogLut());
    EXPECT_EQ(chainOf(ColorSpaceRec1886), (Names{"drt"}));
}

struct CustomDrtCase {
    const char* behaviour;
    ColorSpace sdr;
    ColorSpace hdr;
    ColorSpace out;
    bool needsCalibration;
    Names expected;
};

TEST_F(Quor3ColorLutsTest, CustomDrtChainsConvertToTheOutputOnlyWhereNeeded)
{
    const CustomDrtCase cases[] = {
        {"PQ DRT for the PQ dw203 output: the DRT alone",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceRec2100PqDw203,
         false,
         {"hdr"}},
        {"PQ DRT for the P3 PQ output: DRT and conversion",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceP3D65Pq,
         false,
         {"hdr", "conversion 5 -> 13"}},
        {"HLG DRT for the HLG dw203 output: the DRT alone",
         ColorSpaceRec1886,
         ColorSpaceRec2100Hlg,
         ColorSpaceRec2100HlgDw203,
         false,
         {"hdr"}},
        {"PQ DRT for the HLG dw203 output: converted",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceRec2100HlgDw203,
         false,
         {"hdr", "conversion 5 -> 16"}},
        {"HDR DRT already in the output's space",
         ColorSpaceRec1886,
         ColorSpaceRec2100Hlg,
         ColorSpaceRec2100Hlg,
         false,
         {"hdr"}},
        {"SDR output through the SDR DRT, converted",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceRec2020Gamma24,
         false,
         {"sdr", "conversion 0 -> 1"}},
        {"SDR DRT already in the output's space",
         ColorSpaceViewfinderTftSdr,
         ColorSpaceRec2100Pq,
         ColorSpaceViewfinderTftSdr,
         false,
         {"sdr"}},
        {"viewfinder SDR: to the branch's display",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceViewfinderOledSdr,
         false,
         {"sdr", "conversion 0 -> 3"}},
        {"viewfinder SDR with calibration: gamma 2.4 conversion",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceViewfinderOledSdr,
         true,
         {"sdr", "gamma conversion 0 -> 3"}},
        {"viewfinder HDR, non-PQ DRT: to PQ, fallback, display",
         ColorSpaceRec1886,
         ColorSpaceP3D65Pq,
         ColorSpaceViewfinderOledHdr,
         false,
         {"hdr", "conversion 13 -> 5", "fallback", "conversion 9 -> 3"}},
        {"viewfinder HDR dw203, PQ DRT: fallback and display",
         ColorSpaceRec1886,
         ColorSpaceRec2100Pq,
         ColorSpaceViewfinderOledHdrDw203,
         true,
         {"hdr", "fallback", "gamma conversion 17 -> 3"}},
    };
    // Every case gets this display whenever the chain asks the core for a monitor space.
    core.calibratedDisplay = core.getColorSpace(ColorSpaceP3D65Gamma26);
    for (const CustomDrtCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        setDrts(c.sdr, c.hdr);
        core.needsCalibration = c.needsCalibration;
        // Reset before each case, so a case that never queries the core leaves ColorSpaceNone.
        core.requestedColorSpace = ColorSpaceNone;
        EXPECT_EQ(chainOf(c.out), c.expected);
        // Only the three viewfinder OLED outputs are expected to query the core, and with kBranch
        // as the monitor.
        const bool viewfinder = c.out == ColorSpaceViewfinderOledSdr || c.out == ColorSpaceViewfinderOledHdr ||
                                c.out == ColorSpaceViewfinderOledHdrDw203;
        EXPECT_EQ(core.requestedColorSpace, viewfinder ? c.out : ColorSpaceNone);
        if (viewfinder) {
            EXPECT_EQ(core.requestedMonitor, kBranch);
        }
    }
}

TEST_F(Quor3ColorLutsTest, CustomDrtsRefuseUnsupportedOutputsAndSpacelessDrts)
{
    setDrts(ColorSpaceRec1886, ColorSpaceRec2100Pq);
    // With custom DRTs set, both Ruga outputs are refused by getLut3dChain and by getDrtChain
    // alike.
    for (const ColorSpace out : {ColorSpaceRuga3Telu3, ColorSpaceRuga4Telu4}) {
        expectCicSignal([&] { luts.getLut3dChain(output(out), false, nullptr, nullptr, kBranch, false); },
                        ErrorCodeUnknownColorSpace, kUnsupportedOutput);
        expectCicSignal([&] { luts.getDrtChain(output(out)); }, ErrorCodeUnknownColorSpace, kUnsupportedOutput);
    }
    expectCicSignal([&] { luts.getDrtChain(nullptr); }, ErrorCodeUnknownColorSpace, kUnsupportedOutput);

    // An SDR DRT in a space without an entry is refused for an SDR output. The HDR output does not
    // touch it and still gets the HDR DRT alone.
    setDrts(ColorSpaceCustomMatrix, ColorSpaceRec2100Pq);
    expectCicSignal([&] { luts.getDrtChain(output(ColorSpaceRec1886)); }, ErrorCodeIllegalValue,
                    "Custom DRT has a color space that isn't of type DisplayColorSpaceBase and can't be applied.");
    EXPECT_EQ(describeChain(luts.getDrtChain(output(ColorSpaceRec2100Pq)), luts), (Names{"hdr"}));
}

TEST_F(Quor3ColorLutsTest, DrtChainUsesTheCustomDrtsOnlyWhenBothAreSet)
{
    const DisplayColorSpaceBase* pq = output(ColorSpaceRec2100PqDw203);
    // Without custom DRTs the marker rendering runs. getDrtChain passes branch 0, which replaces
    // the initial 99.
    EXPECT_EQ(describeChain(luts.getDrtChain(pq), luts), (Names{"drt"}));
    EXPECT_EQ(luts.lastColorSpace, pq);
    EXPECT_EQ(luts.lastBranch, 0U);
    setDrts(ColorSpaceRec1886, ColorSpaceRec2100Pq);
    EXPECT_EQ(describeChain(luts.getDrtChain(pq), luts), (Names{"hdr"}));
}

TEST_F(Quor3ColorLutsTest, ActiveCinemaKneeReplacesTheRendering)
{
    CinemaKneeLut knee;
    knee.setMix(1.0);
    // Mix 1.0 leaves out the knee, so the rendering runs with the viewfinder space and kBranch.
    EXPECT_EQ(chainOf(ColorSpaceViewfinderOledHdr, false, nullptr, &knee), (Names{"drt"}))
        << "a knee with mix exactly 1.0 is skipped";
    EXPECT_EQ(luts.lastColorSpace, output(ColorSpaceViewfinderOledHdr));
    EXPECT_EQ(luts.lastBranch, kBranch);

    knee.setMix(0.5);
    // With an active knee, the three viewfinder OLED outputs get the knee followed by the
    // viewfinder rendering.
    for (const ColorSpace viewfinder :
         {ColorSpaceViewfinderOledHdr, ColorSpaceViewfinderOledHdrDw203, ColorSpaceViewfinderOledSdr}) {
        EXPECT_EQ(chainOf(viewfinder, false, nullptr, &knee), (Names{"knee", "evf"})) << viewfinder;
        EXPECT_EQ(luts.lastColorSpace, output(viewfinder));
    }
    // Other outputs get the knee alone, with no rendering after it.
    EXPECT_EQ(chainOf(ColorSpaceRec1886, false, nullptr, &knee), (Names{"knee"}));
    EXPECT_EQ(chainOf(ColorSpaceViewfinderTftSdr, false, nullptr, &knee), (Names{"knee"}));

    // With both custom DRTs set, the chain holds the HDR DRT and no knee.
    setDrts(ColorSpaceRec1886, ColorSpaceRec2100Pq);
    EXPECT_EQ(chainOf(ColorSpaceRec2100PqDw203, false, nullptr, &knee), (Names{"hdr"}))
        << "custom DRTs take precedence over the knee";
}

TEST_F(Quor3ColorLutsTest, PreShapedChainStartsWithTheUnshaper)
{
    setLog2Log();
    // The unshaper comes first, then CDL and saturation when asked for, then log2log and the
    // rendering.
    EXPECT_EQ(chainOf(ColorSpaceRec1886, true, nullptr, nullptr, true),
              (Names{"unshaper", "cdl", "saturation", "log2log", "drt"}));
    EXPECT_EQ(chainOf(ColorSpaceRec1886, false, nullptr, nullptr, true), (Names{"unshaper", "log2log", "drt"}));
}

TEST_F(Quor3ColorLutsTest, OnlyAnActiveMccStageIsAppended)
{
    const struct {
        const char* behaviour;
        bool isDefault;
        bool isolate;
        bool bypass;
        bool appended;
    } cases[] = {
        {"defaults, not isolating: inactive", true, false, false, false},
        {"defaults but isolating a segment", true, true, false, true},
        {"changed segments", false, false, false, true},
        {"changed segments, bypassed", false, false, true, false},
        {"isolating, bypassed", true, true, true, false},
    };
    for (const auto& c : cases) {
        MccLut mcc;
        // The isDefault flag from each case decides whether the segment data counts as unchanged.
        mcc.setSegmentData({}, c.isDefault);
        mcc.setPreview(c.isolate, 0, c.bypass);
        EXPECT_EQ(chainOf(ColorSpaceRec1886, false, &mcc), c.appended ? (Names{"drt", "mcc"}) : (Names{"drt"}))
            << c.behaviour;
    }
}

TEST_F(Quor3ColorLutsTest, ChainHoldsTenStagesAndRefusesTheEleventh)
{
    setLog2Log();
    luts.drtStages = 6;
    MccLut mcc;
    mcc.setSegmentData({}, false);
    // Unshaper, CDL, saturation, log2log and six DRT copies make exactly ten stages.
    EXPECT_EQ(chainOf(ColorSpaceRec1886, true, nullptr, nullptr, true).size(), 10U);
    // Adding the active MCC (segments set as changed) would make an eleventh stage, which is
    // refused.
    expectCicSignal([&] { luts.getLut3dChain(output(ColorSpaceRec1886), true, &mcc, nullptr, kBranch, true); },
                    ErrorCodeValueOutOfRange, "Exceed maximum number of LutFun3D transformations");
}

TEST(Quor3ColorLutsBase, FallbackAndViewfinderRenderingNeedASubclass)
{
    TestSupport::ColorLutsTestCore core;
    // BareColorLuts keeps the base class's fallback and viewfinder renderings.
    TestSupport::BareColorLuts luts(&core, 1);
    const std::vector<uint16_t> cube = constantCube(0);
    luts.setCustomDrts(kMesh, LutOrderInterleaved, kScale, ColorSpaceRec1886, cube.data(), kMesh, LutOrderInterleaved,
                       kScale, ColorSpaceRec2100Pq, cube.data());
    // A non-null display so the chain gets past the monitor lookup and reaches the renderings.
    core.calibratedDisplay = core.getColorSpace(ColorSpaceRec1886);
    const char* message = "Not implemented for this instance of the Quor3ColorLuts!";
    // A viewfinder HDR output with custom DRTs needs the fallback rendering, which BareColorLuts
    // lacks.
    expectCicSignal(
        [&] { luts.getLut3dChain(core.getColorSpace(ColorSpaceViewfinderOledHdr), false, nullptr, nullptr, 0, false); },
        ErrorCodeNotImplemented, message);

    luts.resetLuts();
    CinemaKneeLut knee;
    // Mix 0.0 is not skipped the way mix 1.0 is, so the knee path asks for the missing viewfinder
    // rendering.
    knee.setMix(0.0);
    expectCicSignal(
        [&] { luts.getLut3dChain(core.getColorSpace(ColorSpaceViewfinderOledSdr), false, nullptr, &knee, 0, false); },
        ErrorCodeNotImplemented, message);
}

TEST(Quor3ColorLutsNormalization, ModeOneIsNeutralAndUnknownModesAreRefused)
{
    TestSupport::ColorLutsTestCore core;
    TestSupport::MarkerColorLuts neutral(&core, 1);
    // The DRT offset would change a fitted result, so gain 1 and offset 0 show that mode 1 does no
    // fitting.
    neutral.drtMarker.offset = 0.3;
    double gain = 7.0;
    double offset = 7.0;
    // Both outputs start at 7.0, so the checks below prove that mode 1 writes them.
    neutral.updateNormalization(core.getColorSpace(ColorSpaceRec1886), 0, nullptr, nullptr, gain, offset);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(offset, 0.0);

    // Mode 3 is refused with an illegal-call signal.
    TestSupport::MarkerColorLuts unknown(&core, 3);
    expectCicSignal(
        [&] { unknown.updateNormalization(core.getColorSpace(ColorSpaceRec1886), 0, nullptr, nullptr, gain, offset); },
        ErrorCodeIllegalCall, "Unexpected call to Quor3ColorLuts::updateNormalization().");
}

TEST(Quor3ColorLutsNormalization, ModeTwoFitsTheChainBetweenTelu4BlackAndWhite)
{
    // The rendering maps grey x to (0.5x + 0.1, x + 0.1, 2x + 0.1). With c the Telu4 toe constant
    // (input and reference black) and e the Telu4 code of linear 1.0: lo = 0.5c + 0.1,
    // hi = 2e + 0.1, rLo = 0.5c + 0.1, rHi = 2.1, so gain = (2 - 0.5c) / (2e - 0.5c) and
    // offset = (0.5c + 0.1) * (1 - gain).
    // At exposure index 800 (the nominal speed) linear 1.0 is code 262192, so
    // e = c + (1 - c) * (log2(262192) - 6) / 14 = 0.87042627599; at 3200 it is code 2^20 and e = 1.
    const struct {
        double exposureIndex;
        double gain;
        double offset;
    } cases[] = {
        {800.0, 1.152941639753592, -0.022395559825199737},
        {3200.0, 1.0, 0.0},
    };
    TestSupport::ColorLutsTestCore core;
    TestSupport::MarkerColorLuts luts(&core, 2);
    // Sets the per-channel gains and offset that the derivation above traces.
    luts.drtMarker.gain[0] = 0.5;
    luts.drtMarker.gain[2] = 2.0;
    luts.drtMarker.offset = 0.1;
    luts.setCdlParameter(3001, 0.4); // the CDL is not part of the normalized chain
    for (const auto& c : cases) {
        // The exposure index changes the Telu4 code of linear 1.0, and the code changes the fitted
        // gain and offset.
        core.setExposureIndex(c.exposureIndex);
        double gain = 0.0;
        double offset = 0.0;
        luts.updateNormalization(core.getColorSpace(ColorSpaceRec1886), 0, nullptr, nullptr, gain, offset);
        EXPECT_NEAR(gain, c.gain, 1e-12) << c.exposureIndex;
        EXPECT_NEAR(offset, c.offset, 1e-12) << c.exposureIndex;
    }
}

} // namespace
} // namespace camera_image_core
