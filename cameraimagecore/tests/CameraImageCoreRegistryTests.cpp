/*
 * Tests the parameter, node and mode registries of the image core through TestImageCore. Its
 * counters (paramChangedCalls, modeChangedCalls, rgbGainsCalls, cctAndTintCalls) and failure
 * switches show which reaction hooks ran. Parameter writes go through setParam, setParamClamped or
 * resetParam, which check the id, the read-only flag and the range, store the value and call the
 * change handler. The table-driven test checks the code, stored value, handler call, node 1 change
 * count and log line for each path. Later tests cover node lookup by id and category, bypass and
 * change counting, chain collection, modes, and how white-balance temperature/tint and gains are
 * brought into agreement when read.
 */
#include "CameraImageCoreTestCore.h"
#include "CapturedCicLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::CapturedCicLog;
using TestSupport::TestImageCore;

// Used to show that NaN fails the range check on both the set path and the clamp path.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// True if any captured line contains text; used where other lines may come before or after the one
// of interest.
bool anyLineContains(const CapturedCicLog& log, const std::string& text)
{
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(CameraImageCoreRegistry, ConstructionFillsRegistriesAndLoadsCalibration)
{
    TestImageCore core;
    EXPECT_TRUE(core.isInitialized());
    EXPECT_EQ(core.getPipelineType(), 1);
    // A fresh core registers 4 configurations, 7 parameters, 8 nodes and 1 auxiliary node, and
    // these counts underlie the ids used in the later tests.
    EXPECT_EQ(core.getNumberOfConfigurations(), 4);
    EXPECT_EQ(core.getNumberOfParameters(), 7u);
    EXPECT_EQ(core.getNumberOfNodes(), 8u);
    EXPECT_EQ(core.getNumberOfAuxiliaryNodes(), 1u);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeInAgreement);
    EXPECT_TRUE(core.hasParameter(100));
    EXPECT_FALSE(core.hasParameter(7));
    // The generic stub and getLutFloat both report ErrorCodeNotImplemented rather than signalling.
    EXPECT_EQ(core.unimplementedOperation(), ErrorCodeNotImplemented);
    float min = 0.0F;
    float max = 0.0F;
    EXPECT_EQ(core.getLutFloat(1, 256, nullptr, min, max), ErrorCodeNotImplemented);
    // Initialization is sticky once false: after updateInitialized(false), a later true does not
    // restore it.
    core.updateInitialized(true);
    EXPECT_TRUE(core.isInitialized());
    core.updateInitialized(false);
    core.updateInitialized(true);
    EXPECT_FALSE(core.isInitialized());
}

// Selects which of the three write paths a table row exercises.
enum class Call { Set, Clamped, Reset };

// One row of the write table; expectedCode is compared with the raw return of the chosen call.
struct ParameterCase {
    const char* what;
    Call call;
    int id;
    double argument;
    int expectedCode;
    double expectedValue; // of parameter id afterwards (ignored for unknown ids)
    // True when the change handler must run exactly once; it also predicts a rise of one in node
    // 1's change count.
    bool handlerCalled;
    const char* logged; // a fragment of a logged line, or empty for no log line
};

TEST(CameraImageCoreRegistry, SetResetAndClampTable)
{
    // Parameter 100 has range [0, 10] and default 1.0 and is writable, 101 holds 2.0 and is
    // read-only, and 999 is unknown. The rows show several rules: writing the current value calls
    // no handler; clamping stores the bound yet returns 3; NaN is never clamped; clamping a
    // read-only parameter returns 7 without logging.
    const ParameterCase cases[] = {
        {"set in range", Call::Set, 100, 2.5, 0, 2.5, true, ""},
        {"set equal value", Call::Set, 100, 1.0, 0, 1.0, false, ""},
        {"set above max", Call::Set, 100, 10.5, 3, 1.0, false,
         "parameter value 10.500000 for id 100 (gain) out of range"},
        {"set NaN", Call::Set, 100, kNaN, 3, 1.0, false, "out of range [0.000000, 10.000000]"},
        {"set read-only", Call::Set, 101, 1.0, 7, 2.0, false, "parameter with id 101 (fixed) is read only"},
        {"set unknown", Call::Set, 999, 1.0, 4, 0.0, false, "Unknown parameter 999"},
        {"clamp above max", Call::Clamped, 100, 11.0, 3, 10.0, true, ""},
        {"clamp below min", Call::Clamped, 100, -1.0, 3, 0.0, true, ""},
        {"clamp in range", Call::Clamped, 100, 4.0, 0, 4.0, true, ""},
        {"clamp NaN refused", Call::Clamped, 100, kNaN, 3, 1.0, false, "out of range"},
        {"clamp read-only is silent", Call::Clamped, 101, 1.0, 7, 2.0, false, ""},
        {"clamp unknown", Call::Clamped, 999, 1.0, 4, 0.0, false, "Unknown parameter 999"},
        {"reset read-only", Call::Reset, 101, 0.0, 7, 2.0, false, "parameter is read only"},
        {"reset unknown", Call::Reset, 999, 0.0, 4, 0.0, false, "Unknown parameter 999"},
    };
    // A new core per row keeps values, counters and node counts independent between rows.
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestImageCore core;
        // Read before the call, so the check below sees only the change caused by this row.
        const int countBefore = core.getNodeChangeCount(1);
        // Opened after construction, so only lines logged by this row's call are captured.
        CapturedCicLog log;
        int code = -1;
        switch (c.call) {
        case Call::Set:
            code = core.setParam(static_cast<unsigned>(c.id), c.argument);
            break;
        case Call::Clamped:
            code = core.setParamClamped(c.id, c.argument);
            break;
        case Call::Reset:
            code = core.resetParam(c.id);
            break;
        }
        EXPECT_EQ(code, c.expectedCode);
        // Unknown ids have no stored value, so their expectedValue is ignored.
        if (core.hasParameter(c.id)) {
            EXPECT_EQ(core.value(static_cast<unsigned>(c.id)), c.expectedValue);
        }
        EXPECT_EQ(core.paramChangedCalls, c.handlerCalled ? 1 : 0);
        EXPECT_EQ(core.getNodeChangeCount(1), countBefore + (c.handlerCalled ? 1 : 0));
        // An empty fragment means the call must log nothing at all.
        if (*c.logged == '\0') {
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_TRUE(anyLineContains(log, c.logged)) << c.logged;
        }
    }
}

TEST(CameraImageCoreRegistry, RepeatedClampReportsClampingButCallsTheHandlerOnce)
{
    TestImageCore core;
    // Both clamps of 11.0 report ErrorCodeIllegalValue. The second finds 10.0 already stored, so
    // the handler runs once in total.
    EXPECT_EQ(core.setParamClamped(100, 11.0), ErrorCodeIllegalValue);
    EXPECT_EQ(core.setParamClamped(100, 11.0), ErrorCodeIllegalValue);
    EXPECT_EQ(core.value(100), 10.0);
    EXPECT_EQ(core.paramChangedCalls, 1);
}

TEST(CameraImageCoreRegistry, ResetRestoresTheDefaultOutsideEpsilonOnly)
{
    TestImageCore core;
    ASSERT_EQ(core.setParam(100, 3.0), ErrorCodeSuccess);
    EXPECT_EQ(core.resetParam(100), ErrorCodeSuccess);
    EXPECT_EQ(core.value(100), 1.0);
    // One handler call from the set and one from the reset.
    EXPECT_EQ(core.paramChangedCalls, 2);

    const double nearDefault = std::nextafter(1.0, 2.0); // 2.2e-16 from the default
    // Writing the value directly bypasses setParam, so no handler runs and the default is now off
    // by one step.
    core.findParameter(100).value = nearDefault;
    // A value within epsilon of the default counts as already reset: success, the stored value is
    // untouched and no handler is called.
    EXPECT_EQ(core.resetParam(100), ErrorCodeSuccess);
    EXPECT_EQ(core.value(100), nearDefault);
    EXPECT_EQ(core.paramChangedCalls, 2);
}

TEST(CameraImageCoreRegistry, AFailedReactionIsReturnedAndTheValueStaysStored)
{
    TestImageCore core;
    // The test core's handler now fails with ErrorCodeDataMissing.
    core.failParamChanged = true;
    CapturedCicLog log;
    EXPECT_EQ(core.setParam(100, 9.0), ErrorCodeDataMissing);
    // The value is stored before the handler runs, and a failing reaction does not undo it; the
    // same holds for reset.
    EXPECT_EQ(core.value(100), 9.0);
    EXPECT_TRUE(anyLineContains(log, "reaction failed"));
    EXPECT_EQ(core.resetParam(100), ErrorCodeDataMissing);
    EXPECT_EQ(core.value(100), 1.0);
}

TEST(CameraImageCoreRegistry, GetParamCatchesOnlySignalsAndTheRest)
{
    TestImageCore core;
    // Writing the gain side makes the temperature side stale, so the later read of 2001 must run a
    // refresh hook.
    ASSERT_EQ(core.setParam(2004, 1.5), ErrorCodeSuccess);
    // The refresh hook now throws. getParam turns that non-signal exception into
    // ErrorCodeUnexpectedError and one "unknown error" line.
    core.throwInvalidArgument = true;
    CapturedCicLog log;
    double value = 0.0;
    EXPECT_EQ(core.getParam(2001, value), ErrorCodeUnexpectedError);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("unknown error"), std::string::npos);
}

TEST(CameraImageCoreRegistry, RangeAndGroupCounts)
{
    TestImageCore core;
    double min = 0.0;
    double max = 0.0;
    EXPECT_EQ(core.getParamRange(2003, min, max), ErrorCodeSuccess);
    EXPECT_EQ(min, -100.0);
    EXPECT_EQ(max, 100.0);
    // An unknown id gives ErrorCodeUnknownId from both the range query and the value query.
    EXPECT_EQ(core.getParamRange(7, min, max), ErrorCodeUnknownId);
    double value = 0.0;
    EXPECT_EQ(core.getParam(7, value), ErrorCodeUnknownId);
    EXPECT_EQ(core.countLookFileParameters(false), 1);
    EXPECT_EQ(core.countLookFileParameters(true), 1);
    EXPECT_EQ(core.countParametersInGroup(true, 0), 4);
    EXPECT_EQ(core.countParametersInGroup(false, ParameterGroupCameraState), 2);
    EXPECT_EQ(core.countParametersInGroup(false, ParameterGroupInternal), 3);
}

TEST(CameraImageCoreRegistry, ChangeCountingAndBypass)
{
    TestImageCore core;
    // An unknown node reports a count of -1. Marking or bypassing it raises no signal.
    EXPECT_EQ(core.getNodeChangeCount(77), -1);
    core.markNodeChanged(77);
    core.setNodeBypass(77, true);

    core.markNodeChanged(5); // both nodes with id 5
    EXPECT_EQ(core.getNodes()[3]->changeCount, 1);
    EXPECT_EQ(core.getNodes()[6]->changeCount, 1);
    EXPECT_EQ(core.getNodeChangeCount(5), 1);

    // Enabling bypass twice counts one change, while both disabling calls count, taking the total
    // from 1 to 3.
    core.setNodeBypass(1, true);
    core.setNodeBypass(1, true);
    EXPECT_EQ(core.getNodeChangeCount(1), 1);
    EXPECT_EQ(core.getNodes()[0]->bypass, 1);
    core.setNodeBypass(1, false);
    core.setNodeBypass(1, false);
    EXPECT_EQ(core.getNodeChangeCount(1), 3);
    EXPECT_EQ(core.getNodes()[0]->bypass, 0);

    core.setNodeBypass(5, true); // only the first node with the id
    EXPECT_EQ(core.getNodes()[3]->changeCount, 2);
    EXPECT_EQ(core.getNodes()[6]->changeCount, 1);
}

TEST(CameraImageCoreRegistry, NodesByIdAndCategory)
{
    TestImageCore core;
    // NodeCategoryAny finds the first node with id 5 (index 3), while NodeCategoryRgbGain finds
    // the later one (index 6).
    EXPECT_EQ(core.getNode(5, NodeCategoryAny), core.getNodes()[3].get());
    EXPECT_EQ(core.getNode(5, NodeCategoryRgbGain), core.getNodes()[6].get());
    EXPECT_EQ(core.getNode(2, NodeCategoryRgbLut), core.getNodes()[1].get()); // the family of 0x23
    try {
        // Node 1 exists but not in the RGB LUT category, so the lookup throws a CicSignal instead
        // of returning null.
        core.getNode(1, NodeCategoryRgbLut);
        FAIL() << "no signal";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), ErrorCodeUnknownId);
        EXPECT_STREQ(signal.getMessage(), "Unknown node 1");
    }
    // The auxiliary node 3 takes no part in counting.
    core.markNodeChanged(3);
    EXPECT_EQ(core.getNodeChangeCount(3), 1);
}

TEST(CameraImageCoreRegistry, CollectNodeChainSkipsNonPixelNodes)
{
    TestImageCore core;
    std::vector<PipelineNodeBase*> chain;
    // The chain between ids 40 and 1 lists the pixel nodes 10, 5, 3, 2, 1 in that order, and the
    // returned stop node is id 1.
    PipelineNodeBase* stop = core.collectNodeChain(chain, 1, 40);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->id, 1);
    std::vector<int> ids;
    for (const PipelineNodeBase* node : chain) {
        ids.push_back(node->id);
    }
    EXPECT_EQ(ids, (std::vector<int>{10, 5, 3, 2, 1}));

    chain.clear();
    try {
        // With 26 as the argument the walk reaches id 0, which has no node, so it signals instead
        // of returning.
        core.collectNodeChain(chain, 1, 26);
        FAIL() << "no signal";
    } catch (const CicSignal& signal) {
        EXPECT_STREQ(signal.getMessage(), "Unknown node 0");
    }
}

TEST(CameraImageCoreRegistry, Modes)
{
    TestImageCore core;
    uint8_t value = 42;
    // Of the two modes with id 1, getMode reports the later one (5), while findMode returns the
    // first (value 0).
    EXPECT_EQ(core.getMode(1, value), ErrorCodeSuccess);
    EXPECT_EQ(value, 5); // the later of the two modes 1
    EXPECT_EQ(core.findMode(1).value, 0);
    value = 42;
    // An unknown mode leaves the output untouched and still returns success from getMode, unlike
    // setMode below.
    EXPECT_EQ(core.getMode(9, value), ErrorCodeSuccess);
    EXPECT_EQ(value, 42);

    // Writing the same mode value twice runs the mode hook once.
    EXPECT_EQ(core.setMode(2, 3), ErrorCodeSuccess);
    EXPECT_EQ(core.setMode(2, 3), ErrorCodeSuccess);
    EXPECT_EQ(core.modeChangedCalls, 1);
    core.getMode(2, value);
    EXPECT_EQ(value, 3);
    CapturedCicLog log;
    EXPECT_EQ(core.setMode(9, 1), ErrorCodeUnknownId);
    EXPECT_TRUE(anyLineContains(log, "Unknown mode 9"));
}

TEST(CameraImageCoreRegistry, WhiteBalanceSidesAreBroughtInAgreementWhenRead)
{
    TestImageCore core;
    // Writing gain 2004 marks the gain side as newer.
    ASSERT_EQ(core.setParam(2004, 1.5), ErrorCodeSuccess);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeGainsNewer);
    double colorTemperature = 0.0;
    // Reading the temperature runs one gains-to-temperature conversion and returns the state to
    // agreement.
    ASSERT_EQ(core.getParam(2001, colorTemperature), ErrorCodeSuccess);
    EXPECT_EQ(core.rgbGainsCalls, 1);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeInAgreement);
    double expectedCct = 0.0;
    double expectedTint = 0.0;
    // 2004 is the red gain and 2005 the blue gain. The conversion also stores the tint in 2003.
    ASSERT_EQ(core.computeCctAndTint(&expectedCct, &expectedTint, false, 1.5, core.value(2005)), ErrorCodeSuccess);
    EXPECT_EQ(colorTemperature, expectedCct);
    EXPECT_EQ(core.value(2003), expectedTint);

    // Writing temperature 2001 and tint 2003 marks the temperature side as newer.
    ASSERT_EQ(core.setParam(2001, 3200.0), ErrorCodeSuccess);
    ASSERT_EQ(core.setParam(2003, 10.0), ErrorCodeSuccess);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeTemperatureNewer);
    double valid = 0.0;
    core.getParam(2002, valid); // not a white-balance side: no refresh
    EXPECT_EQ(core.cctAndTintCalls, 0);
    // getParameters also refreshes the stale side, here through one temperature-to-gains
    // conversion.
    core.getParameters();
    EXPECT_EQ(core.cctAndTintCalls, 1);
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeInAgreement);
    core.getParameters(); // in agreement: nothing more to do
    EXPECT_EQ(core.cctAndTintCalls, 1);

    // The stored gains lead back to the stored temperature and tint.
    double cct = 0.0;
    double tint = 0.0;
    ASSERT_EQ(core.computeCctAndTint(&cct, &tint, false, core.value(2004), core.value(2005)), ErrorCodeSuccess);
    // The round trip through gains holds to within 0.5 for the temperature and 1e-3 for the tint.
    EXPECT_NEAR(cct, 3200.0, 0.5);
    EXPECT_NEAR(tint, 10.0, 1e-3);
}

} // namespace
