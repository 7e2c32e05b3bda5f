/*
 * Checks how TolmLookTestCore reacts to parameter writes: which pipeline nodes each setParam marks
 * as changed, which member objects receive the new values, and which calls are refused. A
 * ChangeCounters object is built right before the call under test, so changed() reports only that
 * call's marks. existingNodes shapes the expected id list for the same core. Branch-specific
 * parameters and nodes are addressed by OR-ing a branch constant into a low number, as in kEvfA |
 * 7100. CDL, exposure-index and intensity rows are accepted only after the colour LUTs are
 * installed, which the fixture and settledCore do and the refusal tests leave out.
 */
#include "ExpectCicSignal.h"
#include "TolmLookTestCore.h"

#include "error/cicErrorCode.h"
#include "quor/cicPipelineParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::ChangeCounters;
using TestSupport::existingNodes;
using TestSupport::expectCicSignal;
using TestSupport::TolmLookTestCore;

// Branch bits OR-ed onto parameter and node numbers. kEvfA | 38 addresses node 38 of that branch,
// and the same bits form the high digits of hex ids such as 0x1000025 in the case table.
constexpr unsigned kEvfA = 0x01000000;
constexpr unsigned kMonB = 0x08000000;
constexpr unsigned kTft = 0x10000000;

// The six CDL LUT nodes, one per branch bit pattern. Rows 3012, 3050, 3062, 3213 and 3220 all
// expect exactly this list.
const std::initializer_list<unsigned> kCdlLutNodes = {0x1000025, 0x2000025,  0x4000025,
                                                      0x8000025, 0x10000025, 0x20000025};

// A core with colour LUTs whose normalization has settled, so that a row shows only its own marks.
std::unique_ptr<TolmLookTestCore> settledCore()
{
    auto core = std::make_unique<TolmLookTestCore>();
    core->installColorLuts(1);
    core->updateNormalization();
    return core;
}

class TolmParameterChangesTest : public ::testing::Test {
protected:
    // Each TEST_F gets a fresh core with colour LUTs installed but normalization not updated, so
    // these tests start from the installed state rather than the settled one.
    void SetUp() override { core.installColorLuts(1); }

    TolmLookTestCore core;
};

// One row of the marking table: the parameter id, the value written, and the node ids expected to
// change. An empty list, as for kEvfA | 8007, requires that the write marks nothing.
struct MarkCase {
    unsigned id;
    double value;
    std::initializer_list<unsigned> marked;
};

TEST(TolmParameterChanges, EachParameterMarksExactlyItsNodes)
{
    // Rows share no state, because each loop pass builds its own settled core, so a row's marks
    // cannot come from an earlier row's write.
    const MarkCase cases[] = {
        {2003, 4.0, {2, 47, 51, 27, 30}},
        {2001, 5600, {2, 47, 51, 27, 30, 22}},
        {2004, 2.0, {2, 47, 51, 27, 30, 22}},
        {1001,
         1600,
         {24, 27, 30, 0x10000025, 0x1000025, 0x2000025, 0x4000025, 0x8000025, 0x1000000B, 0x100000B, 0x200000B,
          0x400000B, 0x800000B, 0x2000000B}},
        {1200, 0.0, {21}},
        {1201, 4, {21}},
        {1206, 0.7, {21}},
        {1216, 2.0, {21}},
        {3012, 1.5, kCdlLutNodes},
        {3040, 0.5, {0x10000009, 0x1000009, 0x2000009, 0x4000009, 0x8000009, 0x20000009}},
        {3050, 0.2, kCdlLutNodes},
        {3062, 1.0, kCdlLutNodes},
        {3213, 0.3, kCdlLutNodes},
        {3220, 0.5, kCdlLutNodes},
        {3101, 100, {22}},
        {3230, 0.5, {0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x1000000A, 0x20000025}},
        {kEvfA | 7100, 2, {0x100000A, 0x100000B, 0x100002C}},
        {kMonB | 8001, 0.25, {kMonB | 38, kMonB | 40, kMonB | 39}},
        {kTft | 8002, 0.25, {kTft | 38, kTft | 40, kTft | 39}},
        {kEvfA | 8006, 64, {kEvfA | 38, kEvfA | 40, kEvfA | 39}},
        {kEvfA | 8007, 2, {}},
        {kTft | 8003, 2, {kTft | 38}},
        {kEvfA | 8008, 2, {kEvfA | 39}},
        {kEvfA | 8011, 2, {kEvfA | 40}},
        {8101, 1.0, {27}},
        {9001, 2, {32}},
        {9022, 2, {33}},
        {9003, 5, {32, 33}},
        {9009, 1.0, {32, 33}},
        {9016, 0.5, {32, 33}},
        {9020, 2, {32}},
        {9019, 2, {33}},
        {10004, 2.0, {30}},
        {10006, 0.5, {0x1000000A, 0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x2000000A}},
        {11000, 3840, {45, 46}},
        {11001, 2160, {45, 46}},
    };
    for (const MarkCase& c : cases) {
        // A new settled core per row gives every row the same starting values and counters.
        const std::unique_ptr<TolmLookTestCore> core = settledCore();
        const ChangeCounters counters(*core);
        // std::hex makes a failing row print its id in hex, matching how the branch bits are
        // written in the table.
        EXPECT_EQ(core->setParam(c.id, c.value), 0) << std::hex << c.id;
        EXPECT_EQ(counters.changed(), existingNodes(*core, c.marked)) << std::hex << c.id;
    }
}

TEST_F(TolmParameterChangesTest, RescalerMaxPhaseNumberReachesTheBranchCalculators)
{
    // Max phase numbers go per branch. The MonB write reaches calculators 39 and 40 of that
    // branch, and the Tft write reaches its calculator 38.
    ASSERT_EQ(core.setParam(kMonB | 8006, 64), 0);
    EXPECT_EQ(core.getPreviewScalerCalculator(kMonB | 39).getMaxPhaseNumber(), 64u);
    EXPECT_EQ(core.getPreviewScalerCalculator(kMonB | 40).getMaxPhaseNumber(), 64u);
    ASSERT_EQ(core.setParam(kTft | 8006, 128), 0);
    EXPECT_EQ(core.getPreviewScalerCalculator(kTft | 38).getMaxPhaseNumber(), 128u);

    // A phase count the calculators refuse: the refusal stands and nothing is marked.
    const ChangeCounters counters(core);
    // 17 is refused with ErrorCodeIllegalValue; the earlier 64 stays in the calculator and no node
    // is marked.
    EXPECT_EQ(core.setParam(kMonB | 8006, 17), ErrorCodeIllegalValue);
    EXPECT_TRUE(counters.changed().empty());
    EXPECT_EQ(core.getPreviewScalerCalculator(kMonB | 39).getMaxPhaseNumber(), 64u);

    // The tap count has a single allowed value, so only a direct call shows its marks.
    PipelineParameter& taps = core.findParameter(kMonB | 8005);
    const ChangeCounters tapCounters(core);
    // handleParamChanged is given the parameter's current value, bypassing setParam, and still
    // marks the three MonB scaler nodes.
    core.handleParamChanged(taps, taps.value);
    EXPECT_EQ(tapCounters.changed(), existingNodes(core, {kMonB | 38, kMonB | 40, kMonB | 39}));

    ASSERT_EQ(core.setParam(kMonB | 8007, 2), 0);
    EXPECT_EQ(core.getPreviewScalerCalculator(kMonB | 39).getParallelFpgaCores(), 2);
    EXPECT_EQ(core.getPreviewScalerCalculator(kMonB | 40).getParallelFpgaCores(), 2);
}

TEST_F(TolmParameterChangesTest, ValuesReachTheirMembers)
{
    // The tint write sets the mode to temperature-newer, and a later blue-gain write flips it to
    // gains-newer, so the mode follows whichever kind of value was written last.
    ASSERT_EQ(core.setParam(2003, 4.0), 0);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeTemperatureNewer);
    ASSERT_EQ(core.setParam(2005, 2.0), 0);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeGainsNewer);

    // Luminance level 2 on EVF A yields SDR level 2 and HDR level 3 in that monitor path.
    ASSERT_EQ(core.setParam(kEvfA | 7100, 2), 0);
    EXPECT_EQ(core.getMonitorPath(kEvfA)->calibratedSdr->getLuminanceLevel(), 2);
    EXPECT_EQ(core.getMonitorPath(kEvfA)->calibratedHdr->getLuminanceLevel(), 3);

    ASSERT_EQ(core.setParam(3230, 0.25), 0);
    EXPECT_EQ(core.cinemaKnee().getMix(), 0.25);

    // Effective values are master + channel; white gains 2^(master + channel).
    ASSERT_EQ(core.setParam(3051, 0.25), 0);
    ASSERT_EQ(core.setParam(3050, 0.5), 0);
    ASSERT_EQ(core.setParam(3063, -1.0), 0);
    ASSERT_EQ(core.setParam(3060, 2.0), 0);
    ASSERT_EQ(core.setParam(3201, 0.125), 0);
    // Traced: red lift 0.25 + master 0.5 = 0.75, green lift 0 + 0.5 = 0.5; white red 2^(2 + 0) =
    // 4, blue 2^(2 - 1) = 2; red pedestal 0.125 + master 0 = 0.125. rendering is a reference, so
    // it also shows the green slope written afterwards.
    const auto& rendering = core.multicamRendering();
    EXPECT_DOUBLE_EQ(rendering.effectiveLift[0], 0.75);
    EXPECT_DOUBLE_EQ(rendering.effectiveLift[1], 0.5);
    EXPECT_DOUBLE_EQ(rendering.whiteGain[0], 4.0);
    EXPECT_DOUBLE_EQ(rendering.whiteGain[2], 2.0);
    EXPECT_DOUBLE_EQ(rendering.effectivePedestal[0], 0.125);
    ASSERT_EQ(core.setParam(3012, 1.5), 0);
    EXPECT_EQ(rendering.cdlSlope[1], 1.5);

    // The preset's values are copied into the noise-reduction parameters.
    ASSERT_EQ(core.setParam(1202, 0.5), 0);
    // Order matters: 1202 is written first and the preset write replaces it, so reading 1202 back
    // no longer gives 0.5.
    ASSERT_EQ(core.setParam(1201, 4), 0);
    double kGainRed = 0.0;
    ASSERT_EQ(core.getParam(1202, kGainRed), 0);
    EXPECT_NE(kGainRed, 0.5);

    ASSERT_EQ(core.setParam(9004, 64), 0);
    // With vertical cores set to 3, main scaler sets 2 and 3 report 3 while set 0 keeps 4.
    ASSERT_EQ(core.setParam(9019, 3), 0);
    const auto sets = core.mainScalerSets();
    EXPECT_EQ(sets[0]->getParallelFpgaCores(), 4);
    EXPECT_EQ(sets[2]->getParallelFpgaCores(), 3);
    EXPECT_EQ(sets[3]->getParallelFpgaCores(), 3);
}

TEST(TolmParameterChanges, CdlRowsNeedTheColorLutsAndMarkNothingWithoutThem)
{
    TolmLookTestCore core;
    const std::pair<unsigned, double> rows[] = {{3001, 0.25}, {3013, 1.5}, {3023, 0.75}, {3040, 0.5}};
    // Without installColorLuts, every listed CDL row is refused with ErrorCodeIllegalCall and
    // leaves all change counters untouched.
    for (const auto& [id, value] : rows) {
        const ChangeCounters counters(core);
        EXPECT_EQ(core.setParam(id, value), ErrorCodeIllegalCall) << id;
        EXPECT_TRUE(counters.changed().empty()) << id;
    }
    PipelineParameter& saturation = core.findParameter(3040);
    // Calling the handler directly exposes the signal behind that refusal, with its code and exact
    // message.
    expectCicSignal([&] { core.handleParamChanged(saturation, 1.0); }, ErrorCodeIllegalCall,
                    "The use of this parameter is only allowed after initializing the mColorLuts via the "
                    "initializeQuorColorLuts method!");
}

TEST(TolmParameterChanges, RowsRefuseCodesAndBranchesTheyDoNotServe)
{
    TolmLookTestCore core;
    core.installColorLuts(1);
    struct Case {
        unsigned id;
        int code;
        const char* message;
    };
    // Each case pairs an id the rows do not serve with the expected signal: an unknown number,
    // branch bits 0x20000000 on scaler and filter rows, and the luminance row on two branches that
    // have no luminance.
    const Case cases[] = {
        {4242, ErrorCodeUnknownId, "Unknown parameter in handleParamChanged"},
        {0x20000000 | 8001, ErrorCodeUnknownId, "Unknown or unsupported branchId!"},
        {0x20000000 | 8006, ErrorCodeUnknownId, "Unknown or unsupported branchId!"},
        {0x20000000 | 8008, ErrorCodeUnknownId, "Unknown Filter Instance"},
        {0x04000000 | 7100, ErrorCodeIllegalValue, "No luminance for monitor branch!"},
        {kTft | 7100, ErrorCodeIllegalValue, "Unknown monitor!"},
    };
    for (const Case& c : cases) {
        // A standalone probe parameter, not taken from the core's table, lets ids the table lacks
        // reach handleParamChanged.
        PipelineParameter parameter(static_cast<int>(c.id), 0, false, "probe", 1.0, 0.0, 8.0);
        const ChangeCounters counters(core);
        expectCicSignal([&] { core.handleParamChanged(parameter, 0.0); }, c.code, c.message);
        EXPECT_TRUE(counters.changed().empty()) << std::hex << c.id;
    }
}

TEST(TolmParameterChanges, ExposureIndexAndIntensityNeedTheColorLutsToNormalize)
{
    TolmLookTestCore core;
    // Both rows are refused with ErrorCodeIllegalCall when no colour LUTs exist, yet the written
    // exposure index stays stored, as getParam then shows.
    EXPECT_EQ(core.setParam(1001, 1600), ErrorCodeIllegalCall);
    EXPECT_EQ(core.setParam(10006, 0.5), ErrorCodeIllegalCall);
    double value = 0.0;
    ASSERT_EQ(core.getParam(1001, value), 0);
    EXPECT_EQ(value, 1600) << "the new value stays stored";
}

} // namespace
} // namespace camera_image_core
