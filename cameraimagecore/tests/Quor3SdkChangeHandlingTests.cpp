/*
 * Checks how Quor3SDKImageCore, driven through Quor3SdkTestCore, builds its registries and reacts
 * to parameter, white-balance and multicam changes. changeCounts() snapshots every node's change
 * counter, and countersMoved(before, after) returns the counters that rose with their increments,
 * so each case states exactly which nodes a call marked. Most cases build a fresh core of camera
 * type 5 so counters start from the construction state; camera type 10 is used where the sensor or
 * exposure limit matters.
 */
#include "Quor3SdkTestCore.h"
#include "noiseReduction/cicSarn2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace camera_image_core;
using TestSupport::countersMoved;
using TestSupport::Quor3SdkTestCore;

namespace {

using Moves = std::map<int, int>;

// Camera types 5 and 10 select different sensors, exposure-index maxima, default desaturation and
// noise-reduction datasets, yet give the same registry: 28 nodes, 2 auxiliary nodes and 90
// parameters, split 34 + 17 + 33 + 6 = 90 over groups 1, 2, 3 and 0.
TEST(Quor3SdkImageCore, ConstructionFillsTheRegistriesForEitherSensor)
{
    struct Case {
        int cameraType;
        SensorID sensor;
        double exposureMax;
        double desaturation;
        int32_t sarnSparseEntries; // 29 in the first default noise-reduction dataset, 31 in the second
    };
    // Each case is copied out of the initializer list and feeds every check below.
    for (const Case c : {Case{5, SensorIdPirl3, 3200, 0.5, 29}, Case{10, SensorIdPirl4, 6400, 2, 31}}) {
        Quor3SdkTestCore core(c.cameraType);
        ASSERT_TRUE(core.isInitialized()) << c.cameraType;
        EXPECT_EQ(core.getNumberOfNodes(), 28U);
        EXPECT_EQ(core.getNumberOfAuxiliaryNodes(), 2U);
        EXPECT_EQ(core.getNumberOfParameters(), 90U);
        EXPECT_EQ(core.countParametersInGroup(false, 1), 34);
        EXPECT_EQ(core.countParametersInGroup(false, 2), 17);
        EXPECT_EQ(core.countParametersInGroup(false, 3), 33);
        EXPECT_EQ(core.countParametersInGroup(false, 0), 6);
        EXPECT_EQ(core.sensorId(), c.sensor);
        // Filled by getSarn2 from node 21, so its sparse size and preset show which dataset the
        // core loaded.
        Sarn2 sarn2(nullptr);
        ASSERT_EQ(core.getSarn2(21, sarn2, true), 0);
        int32_t sparseEntries = 0;
        EXPECT_EQ(sarn2.getSparseLutSize(&sparseEntries), 0);
        EXPECT_EQ(sparseEntries, c.sarnSparseEntries);
        int32_t preset = 0;
        EXPECT_EQ(sarn2.getPresetStrength(preset), 0);
        EXPECT_EQ(preset, 2);
        double value = 0;
        EXPECT_EQ(core.getParam(1001, value), 0);
        EXPECT_EQ(value, 800);
        EXPECT_EQ(core.getParam(3101, value), 0);
        EXPECT_EQ(value, c.desaturation);
        double minimum = 0;
        double maximum = 0;
        EXPECT_EQ(core.getParamRange(1001, minimum, maximum), 0);
        EXPECT_EQ(maximum, c.exposureMax);
        // Selecting calibration configuration 0 re-applies the white balance once; the exposure index
        // is set without marking anything.
        const Moves whiteBalance = {{2, 1}, {50, 1}, {28, 1}, {31, 1}, {203, 1}, {22, 1}};
        // Against an empty baseline every counter that is non-zero after construction appears, so
        // these six moves are the only marks construction leaves.
        EXPECT_EQ(countersMoved({}, core.changeCounts()), whiteBalance);
    }
}

// Built as the real class, not the test core, to show the failed state straight after
// construction.
TEST(Quor3SdkImageCore, FailedBaseConstructionLeavesTheRegistriesEmpty)
{
    // No colour-correction tables are embedded for camera type 7, so the camera layer fails.
    Quor3SDKImageCore core(7);
    EXPECT_FALSE(core.isInitialized());
    EXPECT_EQ(core.getNumberOfNodes(), 0U);
    EXPECT_EQ(core.getNumberOfParameters(), 0U);
}

// 6400 fits camera type 10's exposure maximum but not type 5's 3200, where it answers 3 and the
// default 800 stays.
TEST(Quor3SdkImageCore, ExposureIndexLimitFollowsTheCameraType)
{
    Quor3SdkTestCore second(10);
    EXPECT_EQ(second.setParam(1001, 6400), 0);
    Quor3SdkTestCore first(5);
    EXPECT_EQ(first.setParam(1001, 6400), 3);
    double value = 0;
    first.getParam(1001, value);
    EXPECT_EQ(value, 800);
}

// 2001 accepts both ends of its range, 2000 and 11000, and refuses 1999.9 with 3 while keeping
// 11000; the listed read-only parameters answer 7 and keep their value.
TEST(Quor3SdkImageCore, RangeAndReadOnlyChecksComeBeforeAnyHandling)
{
    Quor3SdkTestCore core(5);
    EXPECT_EQ(core.setParam(2001, 2000), 0);
    EXPECT_EQ(core.setParam(2001, 11000), 0);
    EXPECT_EQ(core.setParam(2001, 1999.9), 3);
    double value = 0;
    core.getParam(2001, value);
    EXPECT_EQ(value, 11000);

    // Taken after the 2001 changes, so the final check covers only the read-only attempts and the
    // no-change sets.
    const auto before = core.changeCounts();
    for (const unsigned id : {2002U, 2004U, 2005U, 3204U, 3214U, 3221U, 3231U, 6001U, 6002U, 8001U, 8002U}) {
        double old = 0;
        core.getParam(id, old);
        // Any value other than the current one, so the refusal cannot be a no-change.
        EXPECT_EQ(core.setParam(id, old + 0.01), 7) << id;
        core.getParam(id, value);
        EXPECT_EQ(value, old) << id;
    }
    // A parameter whose minimum is its maximum accepts only that value, which is no change.
    EXPECT_EQ(core.setParam(1210, 5), 0);
    EXPECT_EQ(core.setParam(1210, 4), 3);
    EXPECT_EQ(core.setParam(3215, 0.25), 0);
    EXPECT_EQ(countersMoved(before, core.changeCounts()), Moves{});
}

// One expected outcome: the parameter, the accepted value and the exact counter moves; behaviour
// names the case in failure output.
struct ChangeCase {
    const char* behaviour;
    unsigned id;
    double value;
    Moves moves;
};

// Every parameter change marks the nodes whose tables it alters, once per mark.
TEST(Quor3SdkImageCore, EachParameterChangeAdvancesItsNodes)
{
    // Shared move sets; every listed counter rises by exactly one.
    const Moves sarn = {{21, 1}};
    const Moves afa = {{32, 1}, {33, 1}};
    const Moves lifa = {{39, 1}, {40, 1}};
    const Moves look = {{37, 1}};
    const ChangeCase cases[] = {
        {"exposure index moves the log and noise nodes", 1001, 1600, {{25, 1}, {42, 1}, {28, 1}, {31, 1}}},
        {"noise reduction switch", 1200, 0, sarn},
        {"noise reduction preset", 1201, 4, sarn},
        {"noise reduction red gain", 1202, 2, sarn},
        {"noise reduction green gain", 1203, 2, sarn},
        {"noise reduction blue gain", 1204, 2, sarn},
        {"noise reduction neighbour weight", 1205, 0.1, sarn},
        {"noise reduction last-value weight", 1206, 0.7, sarn},
        {"noise reduction luminance ghost", 1207, 0.8, sarn},
        {"noise reduction red/blue ghost", 1208, 0.8, sarn},
        {"noise reduction green ghost", 1209, 0.8, sarn},
        {"colour temperature", 2001, 5600, {{2, 1}, {50, 1}, {28, 1}, {31, 1}, {203, 1}, {22, 1}}},
        {"tint", 2003, 3, {{2, 1}, {50, 1}, {28, 1}, {31, 1}}},
        {"desaturation is read on demand", 3101, 3, {}},
        {"renoise level belongs to the scaler transform", 8101, 1, {}},
        {"lift master", 3050, 0.1, look},
        {"lift blue", 3053, 0.1, look},
        {"white master gain", 3060, 1, look},
        {"white green gain", 3062, 1, look},
        {"pedestal master", 3200, 0.2, look},
        {"pedestal red", 3201, 0.2, look},
        {"black gamma master", 3210, 0.2, look},
        {"black gamma green", 3212, 0.2, look},
        {"knee", 3220, 0.5, look},
        {"cinema knee intensity moves the master LUT", 3230, 0.5, {{10, 1}}},
        {"second stage taps", 8005, 6, lifa},
        {"second stage phases", 8006, 32, lifa},
        {"second stage horizontal input", 8008, 2, {{39, 1}}},
        {"second stage horizontal output", 8009, 3, {{39, 1}}},
        {"second stage vertical input", 8010, 2, {{40, 1}}},
        {"second stage vertical output", 8011, 3, {{40, 1}}},
        {"main scaler horizontal input", 9001, 2, {{32, 1}}},
        {"main scaler horizontal output", 9002, 3, {{32, 1}}},
        {"main scaler vertical input", 9021, 2, {{33, 1}}},
        {"main scaler vertical output", 9022, 3, {{33, 1}}},
        {"main scaler taps", 9003, 5, afa},
        {"main scaler phases", 9004, 64, afa},
        {"luma texture sharpening", 9005, 1, afa},
        {"luma smooth sharpening", 9006, 1, afa},
        {"luma texture detail", 9007, 0.7, afa},
        {"luma smooth detail", 9008, 0.7, afa},
        {"chroma texture sharpening", 9009, 1, afa},
        {"chroma smooth sharpening", 9010, 1, afa},
        {"chroma texture detail", 9011, 0.7, afa},
        {"chroma smooth detail", 9012, 0.7, afa},
        {"luma texture strength", 9013, 0.5, afa},
        {"luma smoothing strength", 9014, 0.5, afa},
        {"chroma texture strength", 9015, 0.5, afa},
        {"chroma smoothing strength", 9016, 0.5, afa},
        {"Y noise multiplier", 10003, 1.6, {{31, 1}}},
        {"Cb noise multiplier", 10004, 1, {{31, 1}}},
        {"Cr noise multiplier", 10005, 1, {{31, 1}}},
    };
    // A new core per case, so each change is measured against the construction state alone; 2001
    // moves the six white-balance nodes, tint 2003 only four of them, and 3101 and 8101 move none.
    for (const ChangeCase& c : cases) {
        Quor3SdkTestCore core(5);
        const auto before = core.changeCounts();
        EXPECT_EQ(core.setParam(c.id, c.value), 0) << c.behaviour;
        EXPECT_EQ(countersMoved(before, core.changeCounts()), c.moves) << c.behaviour;
    }
}

// A refused change keeps the new value in the registry but marks nothing.
TEST(Quor3SdkImageCore, RefusedChangesKeepTheValueAndMarkNothing)
{
    // Colour-LUT dependent parameters answer 7, and tap or phase counts the scalers do not take
    // answer 3; in both the registry keeps the new value while no counter moves.
    const struct {
        const char* behaviour;
        unsigned id;
        double value;
        int code;
    } cases[] = {
        {"CDL offset needs the colour LUTs", 3001, 0.1, 7},
        {"CDL power needs the colour LUTs", 3023, 1.5, 7},
        {"saturation needs the colour LUTs", 3040, 1.5, 7},
        {"LUT intensity needs the colour LUTs", 10006, 0.5, 7},
        {"seven main scaler taps", 9003, 7, 3},
        {"seven second stage taps", 8005, 7, 3},
        {"main scaler phase count off the list", 9004, 100, 3},
        {"second stage phase count off the list", 8006, 1, 3},
    };
    for (const auto& c : cases) {
        Quor3SdkTestCore core(5);
        const auto before = core.changeCounts();
        EXPECT_EQ(core.setParam(c.id, c.value), c.code) << c.behaviour;
        double value = 0;
        core.getParam(c.id, value);
        EXPECT_EQ(value, c.value) << c.behaviour;
        EXPECT_EQ(countersMoved(before, core.changeCounts()), Moves{}) << c.behaviour;
    }
}

// After a colour-temperature parameter change, the white-balance mode reports temperature as the
// newer input.
TEST(Quor3SdkImageCore, ColourTemperatureChangeMakesTemperatureAndTintNewer)
{
    Quor3SdkTestCore core(5);
    EXPECT_EQ(core.setParam(2001, 5600), 0);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeTemperatureNewer);
}

TEST(Quor3SdkImageCore, MulticamControlsKeepEffectiveValuesInStep)
{
    Quor3SdkTestCore core(5);
    ASSERT_EQ(core.setParam(3050, 0.1), 0);
    for (const double lift : core.rendering().effectiveLift) {
        EXPECT_DOUBLE_EQ(lift, 0.1);
    }
    ASSERT_EQ(core.setParam(3052, 0.2), 0);
    EXPECT_DOUBLE_EQ(core.rendering().effectiveLift[1], 0.3);

    ASSERT_EQ(core.setParam(3061, 1), 0);
    EXPECT_EQ(core.rendering().whiteGain[0], 2);
    ASSERT_EQ(core.setParam(3060, -1), 0);
    EXPECT_EQ(core.rendering().whiteGain[0], 1);
    EXPECT_EQ(core.rendering().whiteGain[1], 0.5);
    EXPECT_EQ(core.rendering().whiteGain[2], 0.5);

    ASSERT_EQ(core.setParam(3203, -0.25), 0);
    ASSERT_EQ(core.setParam(3200, 0.5), 0);
    EXPECT_EQ(core.rendering().effectivePedestal[2], 0.25);
    ASSERT_EQ(core.setParam(3230, 0.25), 0);
    EXPECT_EQ(core.cinemaKneeMix(), 0.25);
}

// A preset overwrites the gains set before it: 1202 set to 0.5 no longer reads 0.5 after preset 3.
TEST(Quor3SdkImageCore, PresetStrengthRewritesTheNoiseReductionParameters)
{
    Quor3SdkTestCore core(5);
    ASSERT_EQ(core.setParam(1202, 0.5), 0);
    ASSERT_EQ(core.setParam(1201, 3), 0);
    double preset = 0;
    core.getParam(1202, preset);
    EXPECT_NE(preset, 0.5) << "the preset's own gain replaces the value set before";
}

// Overrides are range-checked before anything is marked: 1999, NaN, tint 16.5 and tint 17 in the
// pair answer 3, and the temperature stays 3200. Accepted overrides mark the same nodes as the
// matching parameters (four for tint, six once temperature is involved) but leave parameter 2001
// and the mode alone; in monochrome mode all three answer 7.
TEST(Quor3SdkImageCore, WhiteBalanceOverridesCheckStateAndRange)
{
    Quor3SdkTestCore core(5);
    const auto start = core.changeCounts();
    const int mode = core.whiteBalanceMode();
    EXPECT_EQ(core.setColorTemperature(1999), 3);
    EXPECT_EQ(core.setColorTemperature(std::nan("")), 3);
    EXPECT_EQ(core.setTint(16.5), 3);
    EXPECT_EQ(core.setColorTemperatureAndTint(5600, 17), 3);
    EXPECT_EQ(countersMoved(start, core.changeCounts()), Moves{});
    EXPECT_EQ(core.getColorTemperature(), 3200);

    EXPECT_EQ(core.setTint(16), 0);
    EXPECT_EQ(countersMoved(start, core.changeCounts()), (Moves{{2, 1}, {50, 1}, {28, 1}, {31, 1}}));
    EXPECT_EQ(core.getTint(), 16);

    const auto beforeTemperature = core.changeCounts();
    EXPECT_EQ(core.setColorTemperature(5600), 0);
    EXPECT_EQ(countersMoved(beforeTemperature, core.changeCounts()),
              (Moves{{2, 1}, {50, 1}, {28, 1}, {31, 1}, {203, 1}, {22, 1}}));
    EXPECT_EQ(core.getColorTemperature(), 5600);

    const auto beforeBoth = core.changeCounts();
    EXPECT_EQ(core.setColorTemperatureAndTint(4000, -2), 0);
    EXPECT_EQ(countersMoved(beforeBoth, core.changeCounts()),
              (Moves{{2, 1}, {50, 1}, {28, 1}, {31, 1}, {203, 1}, {22, 1}}));
    // The overrides leave the parameters alone.
    double value = 0;
    core.getParam(2001, value);
    EXPECT_EQ(value, 3200);
    EXPECT_EQ(core.whiteBalanceMode(), mode);

    core.setMonochromeMode();
    EXPECT_EQ(core.setColorTemperature(5600), 7);
    EXPECT_EQ(core.setTint(0), 7);
    EXPECT_EQ(core.setColorTemperatureAndTint(5600, 0), 7);
}

// Turning multicam on marks node 37 and node 10; an MCC change marks node 10 only.
TEST(Quor3SdkImageCore, MulticamModeAndColourCorrectionMoveTheLookNodes)
{
    Quor3SdkTestCore core(5);
    const auto before = core.changeCounts();
    core.setMulticamMode(1);
    EXPECT_EQ(countersMoved(before, core.changeCounts()), (Moves{{37, 1}, {10, 1}}));
    const auto beforeMcc = core.changeCounts();
    core.onMccChanged();
    EXPECT_EQ(countersMoved(beforeMcc, core.changeCounts()), (Moves{{10, 1}}));
}

// Node 41 reports node 10 as its parent, yet the MCC change that advances node 10 leaves node 41's
// counter at 0; node 10's own parent is node 9.
TEST(Quor3SdkImageCore, AuxiliaryNodesStayOutOfTheRegistry)
{
    Quor3SdkTestCore core(5);
    core.onMccChanged();
    EXPECT_EQ(core.getNodeChangeCount(10), 1);
    EXPECT_EQ(core.getNodeChangeCount(41), 0);
    EXPECT_EQ(core.getNode(10, 0)->parentId, 9);
    EXPECT_EQ(core.getNode(41, 0)->parentId, 10);
}

} // namespace
