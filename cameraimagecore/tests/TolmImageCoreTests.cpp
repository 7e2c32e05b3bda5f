/*
 * Exercises the TOLM image core through TolmTestCore: its node, parameter and mode tables,
 * parameter range and read-only checks, id splitting, per-branch monitor paths, scaler
 * calculators, the face-detect lookup and part-failed construction. An id carries a branch such as
 * 0x01000000 or 0x20000000 in its top bits and a code below them. Paths and calculators are looked
 * up by branch or full id, and ids with nothing behind them raise CIC signals with fixed messages.
 * A core whose construction fails stays usable: members built before the failing step remain, and
 * getters for the rest signal.
 */
#include "CapturedCicLog.h"
#include "ExpectCicSignal.h"
#include "TolmTestCore.h"
#include "tolm/cicTolmNodeTable.h"
#include "tolm/cicTolmParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace camera_image_core {
namespace {

using TestSupport::CapturedCicLog;
using TestSupport::expectCicSignal;
using TestSupport::TolmTestCore;

size_t countLines(const CapturedCicLog& log, const std::string& text)
{
    // Counts every line that contains the text anywhere, so a longer message that includes it
    // counts too.
    return static_cast<size_t>(std::count_if(log.lines().begin(), log.lines().end(),
                                             [&](const std::string& line) { return line.find(text) != line.npos; }));
}

TEST(TolmImageCore, BuildsGraphParametersModesAndAuxiliaryNode)
{
    TolmTestCore core;
    ASSERT_TRUE(core.isInitialized());
    ASSERT_EQ(core.getNumberOfNodes(), kTolmNodeCount);
    for (size_t n = 0; n < kTolmNodeCount; ++n) {
        // Nodes are registered in table-row order.
        EXPECT_EQ(static_cast<uint32_t>(core.getNodes()[n]->id), kTolmNodeRows[n].id) << "row " << n + 1;
    }
    EXPECT_EQ(core.getNumberOfParameters(), kTolmParameterCount);

    ASSERT_EQ(core.getNumberOfAuxiliaryNodes(), 1u);
    const PipelineNodeBasic& auxiliary = *core.auxiliaryNodes().front();
    EXPECT_EQ(auxiliary.id, 10);
    EXPECT_EQ(auxiliary.parentId, 34);
    EXPECT_EQ(auxiliary.category, 0x30);
    EXPECT_STREQ(auxiliary.name, "undefined");
    EXPECT_STREQ(auxiliary.alias, "undefined");

    // These are mode 21 (0x15) in each of the branches 0x10000000, 0x01000000, 0x02000000,
    // 0x04000000 and 0x08000000, in that order, all starting at 0.
    const uint32_t modeIds[] = {0x10000015, 0x01000015, 0x02000015, 0x04000015, 0x08000015};
    ASSERT_EQ(core.modes().size(), std::size(modeIds));
    for (size_t n = 0; n < std::size(modeIds); ++n) {
        EXPECT_EQ(static_cast<uint32_t>(core.modes()[n]->id), modeIds[n]);
        EXPECT_EQ(core.modes()[n]->value, 0);
    }
    EXPECT_EQ(core.sensorId(), SensorIdPirl4);
}

TEST(TolmImageCore, ParameterRangeAndReadOnlyChecks)
{
    TolmTestCore core;
    EXPECT_EQ(core.setParam(1001, 7000), 3);
    double value = 0.0;
    // The refused 7000 leaves parameter 1001 at its stored 800.
    EXPECT_EQ(core.getParam(1001, value), 0);
    EXPECT_EQ(value, 800);
    // Parameter codes 0x1771 = 6001 and 0x1772 = 6002, plain or in a branch, all refuse writes
    // with status 7.
    for (const unsigned id : {0x01001771u, 0x10001772u, 6001u, 0x20001772u}) {
        EXPECT_EQ(core.setParam(id, 2.0), 7) << std::hex << id;
    }
}

TEST(TolmImageCore, SplitIdSeparatesBranchAndCode)
{
    TolmTestCore core;
    struct Case {
        unsigned id;
        unsigned code;
        unsigned branch;
    };
    for (const Case c : {Case{0x20000009, 9, 0x20000000}, Case{26, 26, 0}, Case{0x10000026, 38, 0x10000000}}) {
        unsigned id = c.id;
        // The branch is preset to a junk value so the test sees splitId write 0 for a plain id.
        unsigned branch = 0xDEAD;
        core.splitId(id, branch);
        EXPECT_EQ(id, c.code);
        EXPECT_EQ(branch, c.branch);
    }
}

TEST(TolmImageCore, MonitorPathsStartInTheirBranchColorSpaces)
{
    TolmTestCore core;
    struct Case {
        unsigned branch;
        ColorSpace space;
    };
    // Both viewfinder OLED branches and the TFT branch have their own spaces; the other three use
    // Rec.1886.
    for (const Case c : {Case{0x01000000, ColorSpaceViewfinderOledSdr}, Case{0x02000000, ColorSpaceViewfinderOledSdr},
                         Case{0x04000000, ColorSpaceRec1886}, Case{0x08000000, ColorSpaceRec1886},
                         Case{0x10000000, ColorSpaceViewfinderTftSdr}, Case{0x20000000, ColorSpaceRec1886}}) {
        const auto path = core.getMonitorPath(c.branch);
        ASSERT_NE(path, nullptr);
        // The check compares by address: the path points at the core's shared colour-space object.
        EXPECT_EQ(path->colorSpace, core.getColorSpace(c.space)) << std::hex << c.branch;
        EXPECT_EQ(path->lookMode, 1);
    }
    // Branches that share a colour space still get separate paths.
    EXPECT_NE(core.getMonitorPath(0x01000000), core.getMonitorPath(0x02000000));
    // An unknown branch bit, no branch, and two branch bits together all raise signal 3.
    for (const unsigned branch : {0x40000000u, 0u, 0x03000000u}) {
        expectCicSignal([&] { core.getMonitorPath(branch); }, 3, "Unknown monitor!");
    }
}

TEST(TolmImageCore, UpdateMonitorBranchMarksTheBranchNodes)
{
    TolmTestCore core;
    core.updateMonitorBranch(0x08000000);
    for (const unsigned code : {36u, 37u, 9u, 10u, 11u, 26u}) {
        // Codes 36, 37, 9, 10, 11 and 26 of branch 0x08000000 move by one each. Code 0x27 = 39 in
        // that branch and code 10 of branch 0x04000000 stay at 0.
        EXPECT_EQ(core.getNodeChangeCount(0x08000000 | code), 1) << code;
    }
    EXPECT_EQ(core.getNodeChangeCount(0x08000027), 0);
    EXPECT_EQ(core.getNodeChangeCount(0x0400000A), 0);
    expectCicSignal([&] { core.updateMonitorBranch(0); }, 3, "Unknown monitor!");
}

TEST(TolmImageCore, PreviewAndMainScalerCalculatorSettings)
{
    TolmTestCore core;
    for (const unsigned node :
         {0x1000027u, 0x1000028u, 0x2000027u, 0x2000028u, 0x4000027u, 0x4000028u, 0x8000027u, 0x8000028u}) {
        // Codes 0x27 and 0x28 (39 and 40) in the four branches 0x01000000 to 0x08000000 use the
        // monitor settings: mode flag 0, 5 taps and 4 cores.
        const aura_calc::AuraCalculatorLinear& calculator = core.getPreviewScalerCalculator(node);
        EXPECT_EQ(calculator.getModeFlag(), 0) << std::hex << node;
        EXPECT_EQ(calculator.getNumberOfTaps(), 5u);
        EXPECT_EQ(calculator.getMaxPhaseNumber(), 16u);
        EXPECT_EQ(calculator.getParallelFpgaCores(), 4);
        EXPECT_EQ(calculator.getSharpening(), 0.5);
        EXPECT_EQ(calculator.getDetail(), 0.5);
    }
    // Each node has its own calculator, across codes and across branches.
    EXPECT_NE(&core.getPreviewScalerCalculator(0x1000027), &core.getPreviewScalerCalculator(0x1000028));
    EXPECT_NE(&core.getPreviewScalerCalculator(0x1000027), &core.getPreviewScalerCalculator(0x2000027));
    // The calculator for code 38 of the TFT branch takes the TFT settings with mode flag 1.
    const aura_calc::AuraCalculatorLinear& tft = core.getPreviewScalerCalculator(0x10000026);
    EXPECT_EQ(tft.getModeFlag(), 1);
    EXPECT_EQ(tft.getNumberOfTaps(), 4u);
    EXPECT_EQ(tft.getMaxPhaseNumber(), 16u);
    EXPECT_EQ(tft.getParallelFpgaCores(), 1);
    expectCicSignal([&] { core.getPreviewScalerCalculator(0x20000027); }, 4, "Unknown Filter Instance");

    const int32_t cores[] = {4, 4, 1, 1};
    const auto sets = core.mainScalerSets();
    for (size_t n = 0; n < sets.size(); ++n) {
        ASSERT_NE(sets[n], nullptr);
        // Of the main scaler sets, the first two have 4 cores and the last two have 1, all with
        // mode flag 1.
        EXPECT_EQ(sets[n]->getParallelFpgaCores(), cores[n]) << "set " << n;
        EXPECT_EQ(sets[n]->getModeFlag(), 1);
    }
}

TEST(TolmImageCore, FaceDetectLookupIsTheGreyAxisCurve)
{
    TolmTestCore core;
    const Lut3dGreenLookup& lookup = core.getFaceDetectLookup();
    EXPECT_EQ(lookup.evaluate(0.0), 0.0);
    EXPECT_EQ(lookup.evaluate(1.0), 1.0);
    EXPECT_NEAR(lookup.evaluate(12.0 / 32.0), 40794.0 / 65535.0, 1e-12);
}

// Camera type 12 has no default colour-correction tables, so the camera layer below reports
// itself uninitialised and the graph, paths and calculators are never built.
TEST(TolmImageCore, UnsupportedCameraTypeIsLoggedOnceAndLeavesALivingCore)
{
    // Capturing starts before the core is built so that the constructor's message is caught.
    const CapturedCicLog log;
    TolmTestCore core(12);
    EXPECT_EQ(countLines(log, "initialization of TolmImageCore failed due to invalid cameraTypeId (12)"), 1u);
    EXPECT_FALSE(core.isInitialized());
    expectCicSignal([&] { core.getMonitorPath(0x20000000); }, 3, "Unknown monitor!");
    expectCicSignal([&] { core.getPreviewScalerCalculator(0x1000027); }, 4, "Unknown Filter Instance");
    expectCicSignal([&] { core.getPreviewScalerCalculator(0x10000026); }, 4, "Unknown Filter Instance");
    expectCicSignal([&] { core.getTelu4HwLut(); }, 6, "The Telu4 hardware LUT was not built");
    expectCicSignal([&] { core.getSarn1(); }, 6, "The burst denoiser settings were not built");
    // On the uninitialised core the parameter write returns 4, and node change counts read -1.
    EXPECT_EQ(core.setParam(1001, 900), 4);
    EXPECT_EQ(core.getNodeChangeCount(0x1000027), -1);
    Sarn2 sarn2(nullptr);
    EXPECT_NE(core.getSarn2(21, sarn2, true), 0);
}

TEST(TolmImageCore, FailedConstructionStepLeavesALivingCoreThatReportsMissingMembers)
{
    const CapturedCicLog log;
    TolmTestCore core(10, 7); // no such default noise-reduction dataset
    EXPECT_FALSE(core.isInitialized());
    EXPECT_EQ(countLines(log, "initialization of TolmImageCore failed"), 1u);
    // Steps before the failure took effect; the paths, Telu4 LUT and burst denoiser were never built.
    EXPECT_EQ(core.getNumberOfNodes(), kTolmNodeCount);
    EXPECT_EQ(core.getPreviewScalerCalculator(0x10000026).getNumberOfTaps(), 4u);
    expectCicSignal([&] { core.getMonitorPath(0x01000000); }, 3, "Unknown monitor!");
    expectCicSignal([&] { core.getTelu4HwLut(); }, 6, "The Telu4 hardware LUT was not built");
    expectCicSignal([&] { core.getSarn1(); }, 6, "The burst denoiser settings were not built");
    Sarn2 sarn2(nullptr);
    EXPECT_NE(core.getSarn2(21, sarn2, true), 0);
    // Parameters exist, so an out-of-range write meets the same status 3 as on a complete core.
    EXPECT_EQ(core.setParam(1001, 7000), 3);
}

} // namespace
} // namespace camera_image_core
