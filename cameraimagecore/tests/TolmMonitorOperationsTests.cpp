/*
 * Tests the core's monitor operations. These set look mode, colour space, false colour, LUT path
 * mode, EVF boost and display calibration per monitor branch, and include the hooks that react to
 * look, LUT and MCC changes. Node ids are a single branch bit ORed with a node code, so kMonA | 37
 * names code 37 in MON A. Each test takes a ChangeCounters snapshot before an operation and
 * compares changed() with the expected set of ids, built through inBranch. Refused or unchanged
 * values must leave every node unmarked. The fixture installs colour LUTs first, because
 * normalization and several operations require them.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "TolmLookTestCore.h"

#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "error/cicErrorCode.h"
#include "quor/cicPipelineParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>

namespace camera_image_core {
namespace {

using TestSupport::CapturedCicLog;
using TestSupport::ChangeCounters;
using TestSupport::expectCicSignal;
using TestSupport::TolmLookTestCore;

constexpr unsigned kEvfA = 0x01000000;
constexpr unsigned kEvfB = 0x02000000;
constexpr unsigned kMonA = 0x04000000;
constexpr unsigned kMonB = 0x08000000;
constexpr unsigned kTft = 0x10000000;
// kLookRecording takes neither a LUT path mode nor a false colour mode, as the tests below show.
constexpr unsigned kLookRecording = 0x20000000;

// The nodes of the codes in the branch (a branch lacks some codes).
std::set<unsigned> inBranch(const CameraImageCore& core, unsigned branch, std::initializer_list<unsigned> codes)
{
    // Each code is looked up on its own and merged into one set, so codes missing from the branch
    // add nothing.
    std::set<unsigned> ids;
    for (const unsigned code : codes) {
        ids.merge(TestSupport::existingNodes(core, {branch | code}));
    }
    return ids;
}

bool logged(const CapturedCicLog& log, const std::string& text)
{
    // True if any captured log line contains text as a substring.
    return std::any_of(log.lines().begin(), log.lines().end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class TolmMonitorOperationsTest : public ::testing::Test {
protected:
    // Colour LUTs go in before each test, so only tests that build their own core see one without
    // them.
    void SetUp() override { core.installColorLuts(1); }

    TolmLookTestCore core;
};

TEST_F(TolmMonitorOperationsTest, LookModeIsCheckedAndOnlyAChangeMarks)
{
    {
        CapturedCicLog log;
        // Look mode 3, and the bit 0x40000000 that names no branch, are both refused with
        // ErrorCodeIllegalValue and a log line.
        EXPECT_EQ(core.setMonitorLook(kMonA, static_cast<LookMode>(3)), ErrorCodeIllegalValue);
        EXPECT_TRUE(logged(log, "Unknown look mode!"));
        EXPECT_EQ(core.setMonitorLook(0x40000000, LookModeFull), ErrorCodeIllegalValue);
        EXPECT_TRUE(logged(log, "Unknown monitor!"));
    }
    // The refused calls leave MON A on the full look.
    EXPECT_EQ(core.getMonitorPath(kMonA)->lookMode, LookModeFull);

    const ChangeCounters unchanged(core);
    EXPECT_EQ(core.setMonitorLook(kMonA, LookModeFull), 0);
    // Setting the value already held marks nothing.
    EXPECT_TRUE(unchanged.changed().empty());

    const ChangeCounters changed(core);
    EXPECT_EQ(core.setMonitorLook(kMonA, LookModeBypassed), 0);
    EXPECT_EQ(core.getMonitorPath(kMonA)->lookMode, LookModeBypassed);
    // A real change marks codes 36, 37, 9, 10, 11 and 26 of MON A.
    EXPECT_EQ(changed.changed(), inBranch(core, kMonA, {36, 37, 9, 10, 11, 26}));
}

TEST_F(TolmMonitorOperationsTest, ColorSpacesAreCheckedPerBranch)
{
    // The TFT refuses the viewfinder panel space and EVF A refuses P3D65Pq; the do_ variants
    // signal code 3 instead of returning it.
    expectCicSignal([&] { core.do_setMonitorColorSpace(kTft, core.getColorSpace(ColorSpaceViewfinderOledSdr)); }, 3,
                    "Illegal operation!");
    expectCicSignal([&] { core.do_setMonitorColorSpace(kEvfA, core.getColorSpace(ColorSpaceP3D65Pq)); }, 3,
                    "Illegal operation!");
    // An index without a colour space gives no space at all, which no branch takes.
    EXPECT_EQ(core.setMonitorColorSpace(kMonA, static_cast<ColorSpace>(40)), ErrorCodeIllegalValue);
    // The refused call leaves MON A on its initial Rec1886.
    EXPECT_EQ(core.getMonitorPath(kMonA)->colorSpace, core.getColorSpace(ColorSpaceRec1886));

    EXPECT_EQ(core.setMonitorColorSpace(kTft, ColorSpaceRec2100Pq), 0);
    EXPECT_EQ(core.getMonitorPath(kTft)->colorSpace, core.getColorSpace(ColorSpaceRec2100Pq));
    // EVF B accepts the HDR Dw203 panel space.
    EXPECT_EQ(core.setMonitorColorSpace(kEvfB, ColorSpaceViewfinderOledHdrDw203), 0);

    // MON A takes any colour space; a new one marks the branch while the look reaches it.
    const ChangeCounters counters(core);
    EXPECT_EQ(core.setMonitorColorSpace(kMonA, ColorSpaceP3D65Pq), 0);
    EXPECT_EQ(core.getMonitorPath(kMonA)->colorSpace, core.getColorSpace(ColorSpaceP3D65Pq));
    // The same six codes are marked as for a look change.
    EXPECT_EQ(counters.changed(), inBranch(core, kMonA, {36, 37, 9, 10, 11, 26}));

    // With the look bypassed only the normalization follows.
    ASSERT_EQ(core.setMonitorLook(kMonB, LookModeBypassed), 0);
    const ChangeCounters bypassed(core);
    EXPECT_EQ(core.setMonitorColorSpace(kMonB, ColorSpaceRec2100Hlg), 0);
    // No node id is marked.
    EXPECT_TRUE(bypassed.changed().empty());
    // Branch 0 carries no monitor bit at all.
    expectCicSignal([&] { core.do_setMonitorColorSpace(0, core.getColorSpace(ColorSpaceRec1886)); }, 3,
                    "Unknown monitor!");
}

TEST(TolmMonitorNormalization, TrivialResultBypassesNodeElevenAndAFittedOneClearsIt)
{
    TolmLookTestCore core;
    TestSupport::MarkerColorLuts& luts = core.installColorLuts(2);
    // The marker's gain and offset give the fitted normalization values other than 1 and 0 to
    // report.
    luts.drtMarker.gain[0] = luts.drtMarker.gain[1] = luts.drtMarker.gain[2] = 0.5;
    luts.drtMarker.offset = 0.25;

    // Without the look the branch needs no normalization.
    ASSERT_EQ(core.setMonitorLook(kMonA, LookModeBypassed), 0);
    // Code 11 is the normalization node, and parameters 6001 and 6002 of the branch hold its gain
    // and offset.
    const PipelineNodeBase* node = core.getNode(kMonA | 11, 0);
    EXPECT_EQ(node->bypass, 1);
    double gain = 0.0;
    double offset = 0.0;
    ASSERT_EQ(core.getParam(kMonA | 6001, gain), 0);
    ASSERT_EQ(core.getParam(kMonA | 6002, offset), 0);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(offset, 0.0);

    // changeCount must rise when the full look returns, as well as the bypass flag clearing.
    const int before = node->changeCount;
    ASSERT_EQ(core.setMonitorLook(kMonA, LookModeFull), 0);
    EXPECT_EQ(node->bypass, 0);
    EXPECT_GT(node->changeCount, before);
    ASSERT_EQ(core.getParam(kMonA | 6001, gain), 0);
    ASSERT_EQ(core.getParam(kMonA | 6002, offset), 0);
    EXPECT_NE(gain, 1.0);
    EXPECT_NE(offset, 0.0);
    // The fit asks the installed LUTs for MON A and its Rec1886 space, which they record.
    EXPECT_EQ(luts.lastBranch, kMonA);
    EXPECT_EQ(luts.lastColorSpace, core.getColorSpace(ColorSpaceRec1886));
}

TEST(TolmMonitorNormalization, NeedsTheColorLutsUnlessTheBranchSkipsIt)
{
    TolmLookTestCore core;
    // This core has no colour LUTs, so normalizing the TFT branch signals ErrorCodeIllegalCall.
    expectCicSignal([&] { core.updateBranchNormalization(kTft); }, ErrorCodeIllegalCall,
                    "The use of this method is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");
    // Under false colour node 11 does nothing, so no colour LUTs are needed.
    ASSERT_EQ(core.setMode(kTft | 21, 1), 0);
    // Mode code 21 sets the branch's falseColor flag, and node 11 is then bypassed without any
    // colour LUTs.
    EXPECT_EQ(core.getMonitorPath(kTft)->falseColor, 1);
    EXPECT_EQ(core.getNode(kTft | 11, 0)->bypass, 1);
}

TEST_F(TolmMonitorOperationsTest, MulticamModeHandsKneeAndMccToTheNormalization)
{
    const ChangeCounters counters(core);
    // Multicam mode marks codes 0x25 and 0xA of the five monitor branches, but none of
    // kLookRecording.
    core.setMulticamMode(1);
    EXPECT_EQ(core.multicamMode(), 1);
    EXPECT_EQ(counters.changed(), (std::set<unsigned>{0x1000025, 0x100000A, 0x2000025, 0x200000A, 0x4000025, 0x400000A,
                                                      0x8000025, 0x800000A, 0x10000025, 0x1000000A}));

    ASSERT_EQ(core.setMonitorColorSpace(kMonA, ColorSpaceRec2100Hlg), 0);
    // Afterwards the cinema knee follows MON A's colour space.
    EXPECT_EQ(core.cinemaKnee().getColorSpace(), ColorSpaceRec2100Hlg);
}

TEST_F(TolmMonitorOperationsTest, FalseColorModesAndZones)
{
    PipelineMode wrong(static_cast<int>(kLookRecording | 21), 1);
    // Mode code 21 is unknown on kLookRecording, and code 22 on MON A; both signal
    // ErrorCodeUnknownId.
    expectCicSignal([&] { core.handleModeChanged(wrong); }, ErrorCodeUnknownId, "Unknown mode");
    PipelineMode wrongCode(static_cast<int>(kMonA | 22), 1);
    expectCicSignal([&] { core.handleModeChanged(wrongCode); }, ErrorCodeUnknownId, "Unknown mode");

    const ChangeCounters counters(core);
    ASSERT_EQ(core.setMode(kMonB | 21, 1), 0);
    EXPECT_EQ(core.getMonitorPath(kMonB)->falseColor, 1);
    // False colour marks the same six codes of MON B as a look change.
    EXPECT_EQ(counters.changed(), inBranch(core, kMonB, {36, 37, 9, 10, 11, 26}));

    ASSERT_EQ(core.setMode(kEvfA | 21, 1), 0);
    const ChangeCounters zones(core);
    // A zone change marks code 37 only on branches with false colour on, here EVF A and MON B.
    core.onFalseColorZonesChanged();
    EXPECT_EQ(zones.changed(), (std::set<unsigned>{kEvfA | 37, kMonB | 37}));
}

TEST_F(TolmMonitorOperationsTest, LutPathModeAndEvfBoostResults)
{
    struct Case {
        unsigned branch;
        unsigned value;
        int result;
        bool marks;
    };
    // Each case gives branch, value, return and whether codes 37, 10, 11 and 44 get marked.
    // Repeating a value marks nothing, and the TFT takes 1 but not 2. MON A, MON B, kLookRecording
    // and the unknown bit return 3.
    const Case lutPathModes[] = {
        {kEvfA, 3, 0, true},  {kEvfA, 3, 0, false},          {kEvfB, 7, 0, true},
        {kTft, 1, 0, true},   {kTft, 2, 3, false},           {kMonA, 0, 3, false},
        {kMonB, 1, 3, false}, {kLookRecording, 1, 3, false}, {0x40000000u, 0, 3, false},
    };
    for (const Case& c : lutPathModes) {
        const ChangeCounters counters(core);
        EXPECT_EQ(core.setMonitorLutPathMode(c.branch, c.value), c.result) << std::hex << c.branch << " " << c.value;
        EXPECT_EQ(counters.changed(), c.marks ? inBranch(core, c.branch, {37, 10, 11, 44}) : std::set<unsigned>{})
            << std::hex << c.branch << " " << c.value;
    }
    EXPECT_EQ(core.getMonitorPath(kEvfA)->lutPathMode, 3);
    EXPECT_EQ(core.getMonitorPath(kTft)->lutPathMode, 1);
    // With lutPathMode 3, EVF A reports colour space information, while the TFT at 1 does not.
    EXPECT_TRUE(core.getColorSpaceInformation(kEvfA));
    EXPECT_FALSE(core.getColorSpaceInformation(kTft));

    // Only EVF branches take the boost, and a change marks code 37; the third case turns EVF B's
    // boost off again.
    const Case boosts[] = {
        {kEvfB, 1, 0, true}, {kEvfB, 1, 0, false}, {kEvfB, 0, 0, true}, {kTft, 1, 3, false}, {kMonA, 1, 3, false},
    };
    for (const Case& c : boosts) {
        const ChangeCounters counters(core);
        EXPECT_EQ(core.setEvfBoost(c.branch, c.value != 0), c.result) << std::hex << c.branch << " " << c.value;
        EXPECT_EQ(counters.changed(), c.marks ? inBranch(core, c.branch, {37}) : std::set<unsigned>{})
            << std::hex << c.branch;
    }
    EXPECT_EQ(core.getMonitorPath(kEvfB)->evfBoost, 0);
}

TEST_F(TolmMonitorOperationsTest, CalibratedSpacesAndDisplayCalibration)
{
    const auto path = core.getMonitorPath(kEvfB);
    // The panel spaces map to the branch's calibrated spaces: SDR to calibratedSdr and both HDR
    // variants to calibratedHdr, while other spaces signal 3.
    EXPECT_EQ(core.getMonitorDisplayColorSpace(ColorSpaceViewfinderOledSdr, kEvfB), path->calibratedSdr.get());
    EXPECT_EQ(core.getMonitorDisplayColorSpace(ColorSpaceViewfinderOledHdr, kEvfB), path->calibratedHdr.get());
    EXPECT_EQ(core.getMonitorDisplayColorSpace(ColorSpaceViewfinderOledHdrDw203, kEvfB), path->calibratedHdr.get());
    expectCicSignal([&] { core.getMonitorDisplayColorSpace(ColorSpaceRec1886, kEvfB); }, 3, "Unknown ColorSpace!");

    // The calibration setter knows no TFT monitor, and MON A has no calibration; reading one for
    // the TFT signals that same missing-calibration message.
    expectCicSignal([&] { core.do_setDisplayCalibration(path->getCalibration(), static_cast<int>(kTft)); }, 3,
                    "Unknown monitor!");
    expectCicSignal([&] { core.do_setDisplayCalibration(path->getCalibration(), static_cast<int>(kMonA)); }, 3,
                    "No calibration for monitor branch!");
    expectCicSignal([&] { core.do_getDisplayCalibration(static_cast<int>(kTft)); }, 3,
                    "No calibration for monitor branch!");

    const DisplayCalibration* factory = nullptr;
    // Display type 7 has a factory calibration; type 3 has none, returns ErrorCodeUnknownId and
    // leaves the out pointer untouched.
    ASSERT_EQ(core.getDefaultCalibration(7, &factory), 0);
    EXPECT_EQ(factory, getFactoryDisplayCalibration(7));
    const DisplayCalibration* untouched = nullptr;
    EXPECT_EQ(core.getDefaultCalibration(3, &untouched), ErrorCodeUnknownId);
    EXPECT_EQ(untouched, nullptr);
    expectCicSignal([&] { core.do_getDefaultCalibration(3, &untouched); }, ErrorCodeUnknownId, "Unknown evf type");

    const ChangeCounters counters(core);
    // Installing a calibration on EVF A marks codes 36, 37, 9, 10, 11 and 44, and the stored
    // calibration carries the factory version.
    ASSERT_EQ(core.setDisplayCalibration(factory, static_cast<int>(kEvfA)), 0);
    EXPECT_EQ(counters.changed(), inBranch(core, kEvfA, {36, 37, 9, 10, 11, 44}));
    ASSERT_NE(core.getDisplayCalibration(static_cast<int>(kEvfA)), nullptr);
    EXPECT_EQ(core.getDisplayCalibration(static_cast<int>(kEvfA))->version, factory->version);
}

TEST_F(TolmMonitorOperationsTest, LookHooksMarkTheLookNodes)
{
    // Code 0xA of the five monitor branches plus code 0x25 of kLookRecording.
    const std::set<unsigned> lookNodes = {0x1000000A, 0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x20000025};
    const ChangeCounters reset(core);
    // A look reset marks exactly these ids.
    core.onLookReset();
    EXPECT_EQ(reset.changed(), lookNodes);

    // There are 8 entries of three channels, each 30000, making a cube of 2 points per axis: 2^3 =
    // 8.
    const std::vector<uint16_t> cube(3 * 8, 30000);
    const ChangeCounters log2Log(core);
    // Loading a log2log LUT marks the look nodes just as a reset does.
    ASSERT_EQ(core.setLog2LogLut(2, cube.data(), LutOrderInterleaved, 65535), 0);
    EXPECT_TRUE(core.hasLog2LogLut());
    EXPECT_EQ(log2Log.changed(), [&] {
        std::set<unsigned> marked = lookNodes;
        // The first normalization bypasses node 11 of every branch.
        for (const unsigned branch : {kTft, kEvfA, kEvfB, kMonA, kMonB, kLookRecording}) {
            marked.insert(branch | 11);
        }
        return marked;
    }());

    const ChangeCounters mcc(core);
    // An MCC change reaches only code 10 of MON A and MON B.
    core.onMccChanged();
    EXPECT_EQ(mcc.changed(), (std::set<unsigned>{kMonA | 10, kMonB | 10}));

    TolmLookTestCore bare;
    // A core without colour LUTs refuses the log2log LUT with ErrorCodeIllegalCall, and
    // setLutIntensity signals that code.
    EXPECT_EQ(bare.setLog2LogLut(2, cube.data(), LutOrderInterleaved, 65535), ErrorCodeIllegalCall);
    expectCicSignal([&] { bare.setLutIntensity(0.5); }, ErrorCodeIllegalCall,
                    "The use of this method is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");
}

} // namespace
} // namespace camera_image_core
