/*
 * Checks the state that Quor3CameraTestCore keeps across calls. This covers the TBCC tables of the
 * active configuration and when a tableset load or configuration change marks TBCC node 22. It
 * also covers the ND filter count after a unit calibration change, false-colour zones rescaled by
 * exposure index, forwarding of monitor colour space and default calibration, and the ideal noise
 * LUT with no sets. twoTablesets builds the TBCC input for the configuration test.
 */
#include "CapturedCicLog.h"
#include "Quor3CameraTestCore.h"
#include "TbccTestBlobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::CapturedCicLog;
using TestSupport::Quor3CameraTestCore;

// Filters 0 and 2 on one blob, filters 1 and 3 on another.
std::unique_ptr<TbccBlobSetAndNdFilterMap> twoTablesets()
{
    // Zero-filling first leaves every unused blob slot and map entry at zero, since only two blobs
    // and four map entries are written.
    auto set = std::make_unique<TbccBlobSetAndNdFilterMap>();
    std::memset(set.get(), 0, sizeof(*set));
    const std::vector<std::vector<uint8_t>> blobs = {TestSupport::makeTbccBlob({2000, 6000}),
                                                     TestSupport::makeTbccBlob({2000, 6000}, 2, 5.0f)};
    set->ndFilterCount = 4;
    const uint16_t map[] = {0, 1, 0, 1};
    std::copy(std::begin(map), std::end(map), set->filterToBlobMap);
    set->blobCount = 2;
    for (size_t i = 0; i < blobs.size(); ++i) {
        // Each blob's bytes are copied into the set's own buffer, with the byte count recorded
        // beside it.
        set->blobs[i].size = static_cast<uint32_t>(blobs[i].size());
        std::memcpy(set->blobs[i].data, blobs[i].data(), blobs[i].size());
    }
    return set;
}

class Quor3CameraState : public ::testing::Test {
protected:
    CapturedCicLog m_log;
    Quor3CameraTestCore m_core;
};

TEST_F(Quor3CameraState, TbccTablesOfTheActiveConfiguration)
{
    ASSERT_TRUE(m_core.isInitialized());
    // The configuration test below steps through exactly these four configurations.
    ASSERT_EQ(m_core.configurationCount(), 4);
    std::vector<std::vector<float>> first;
    std::vector<std::vector<float>> second;
    LumaCorrectionCoefficientsSw luma{};
    // Node 23 has no TBCC node in the test core, so even the float form refuses it.
    EXPECT_EQ(m_core.getTbcc(23, first, second, luma), ErrorCodeUnknownId);
    ASSERT_EQ(m_core.getTbcc(22, first, second, luma), ErrorCodeSuccess);
    EXPECT_FALSE(first.empty());

    ASSERT_EQ(m_core.setParam(3101, 2.7), ErrorCodeSuccess);
    int first4096[4096] = {};
    int second4096[4096] = {};
    int desaturation = 0;
    LumaCorrectionCoefficientsHw hwLuma{};
    auto& node = dynamic_cast<PipelineNodeTbcc&>(*m_core.getNode(22, 0x125));
    // With true the tables are filled but node 22's record stays unused; with false the record
    // keeps used and the 4096, 1024 and 4 passed in.
    ASSERT_EQ(m_core.getTbcc(22, first4096, second4096, desaturation, hwLuma, 4096, 1024, 4, true), ErrorCodeSuccess);
    EXPECT_EQ(node.used, 0);
    ASSERT_EQ(m_core.getTbcc(22, first4096, second4096, desaturation, hwLuma, 4096, 1024, 4, false), ErrorCodeSuccess);
    EXPECT_EQ(desaturation, 2);
    EXPECT_EQ(node.used, 1);
    EXPECT_EQ(node.tableScale, 4096);
    EXPECT_EQ(node.lumaScale, 1024);
    EXPECT_EQ(node.lumaBits, 4);

    // The same tables as the handler gives at the core's colour temperature.
    std::vector<int32_t> expectedFirst(4096);
    std::vector<int32_t> expectedSecond(4096);
    LumaCorrectionCoefficientsHw expectedLuma{};
    // The handler's own hardware tables at the core's colour temperature are the reference, so the
    // core must pass them through unchanged.
    m_core.tbccHandler().getTbccTablesHw(0, 4096, 1024.0f, 4, expectedFirst.data(), expectedSecond.data(), expectedLuma,
                                         m_core.getColorTemperature());
    EXPECT_TRUE(std::equal(expectedFirst.begin(), expectedFirst.end(), std::begin(first4096)));
    EXPECT_TRUE(std::equal(expectedSecond.begin(), expectedSecond.end(), std::begin(second4096)));
    EXPECT_TRUE(std::equal(std::begin(expectedLuma.c), std::end(expectedLuma.c), std::begin(hwLuma.c)));

    // Node 23 has no TBCC node: the lookup refuses it before the node check.
    EXPECT_EQ(m_core.getTbcc(23, first4096, second4096, desaturation, hwLuma, 4096, 1024, 4, false),
              ErrorCodeUnknownId);
    EXPECT_EQ(m_core.getTbcc(23, first4096, second4096, desaturation, hwLuma, 4096, 1024, 4, true), ErrorCodeUnknownId);
}

TEST_F(Quor3CameraState, ConfigurationChangeMarksTbccOnlyForAnotherTableset)
{
    const int installed = m_core.getNodeChangeCount(22);
    // Installing a tableset marks node 22 once, before any configuration change.
    ASSERT_EQ(m_core.setTbccBlobSetAndNdFilterMap(*twoTablesets()), ErrorCodeSuccess);
    EXPECT_EQ(m_core.getNodeChangeCount(22), installed + 1);

    struct Step {
        unsigned configuration;
        bool marks;
    };
    // 0 -> 2 keeps the tableset, 2 -> 3 changes it, 3 -> 1 keeps it, 1 -> 0 changes it.
    for (const Step& step : {Step{2, false}, Step{3, true}, Step{1, false}, Step{0, true}}) {
        const int before = m_core.getNodeChangeCount(22);
        m_core.handleConfigurationChanged(step.configuration);
        // activeConfiguration must follow every step, whether or not the step marks node 22.
        EXPECT_EQ(m_core.activeConfiguration(), static_cast<int>(step.configuration));
        EXPECT_EQ(m_core.getNodeChangeCount(22), before + (step.marks ? 1 : 0)) << step.configuration;
    }
}

TEST_F(Quor3CameraState, UnitCalibrationRaisesTheNdFilterCount)
{
    // The handler is first reinitialised with other values, so the count of four afterwards comes
    // from handleUnitCalibrationChanged.
    m_core.tbccHandler().init(10, 1);
    m_core.handleUnitCalibrationChanged();
    EXPECT_EQ(m_core.tbccHandler().getNumberOfNdFilters(), 4u);
}

TEST_F(Quor3CameraState, FalseColorZonesFollowTheExposureIndex)
{
    // The middle zone is given for exposure index 400; the outer zones are fixed.
    std::vector<Quor3FalseColor::FalseColorZone> zones = {
        {1, 0.01, 0.05, false, 0.0, 0.0, 1.0},
        {1, 0.18, 0.36, true, 1.0, 0.5, 0.0},
        {1, 0.4, 0.9, false, 1.0, 0.0, 0.0},
    };
    m_core.setExposureIndex(800);
    // Setting the zones calls the change hook once.
    ASSERT_EQ(m_core.setFalseColorZones(zones.data(), 3), ErrorCodeSuccess);
    EXPECT_EQ(m_core.falseColorZonesChangedCalls, 1);
    zones[1].low = 0.5; // the core holds its own copy

    double low = 0;
    double high = 0;
    double r = 0;
    double g = 0;
    double b = 0;
    m_core.falseColorLut().getZone(1, low, high, r, g, b);
    // At exposure index 800 the middle zone scales by 400/800, so 0.18 becomes 0.09 and 0.36
    // becomes 0.18, each then passed through the Telu4 curve.
    EXPECT_DOUBLE_EQ(low, m_core.getTelu4()->evaluate(0.09));
    EXPECT_DOUBLE_EQ(high, m_core.getTelu4()->evaluate(0.18));

    // At 400 the middle zone is used as given; zone 0's low edge is pinned to 0.0 and zone 2's
    // high edge to 1.01, whatever the supplied 0.01 and 0.9.
    m_core.setExposureIndex(400);
    m_core.falseColorLut().getZone(1, low, high, r, g, b);
    EXPECT_DOUBLE_EQ(low, m_core.getTelu4()->evaluate(0.18));
    EXPECT_DOUBLE_EQ(high, m_core.getTelu4()->evaluate(0.36));
    m_core.falseColorLut().getZone(0, low, high, r, g, b);
    EXPECT_EQ(low, 0.0);
    m_core.falseColorLut().getZone(2, low, high, r, g, b);
    EXPECT_EQ(high, 1.01);

    // The output curve on each channel of the zone colour: 8/16 maps to 12/16.
    const double x = (m_core.getTelu4()->evaluate(0.18) + m_core.getTelu4()->evaluate(0.36)) / 2;
    m_core.falseColorFunction().evaluate(&r, &g, &b, x);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 0.75);
    EXPECT_DOUBLE_EQ(b, 0.0);

    std::vector<Quor3FalseColor::FalseColorZone> tooMany(257);
    // 257 zones are refused, and the change hook is not called again.
    EXPECT_EQ(m_core.setFalseColorZones(tooMany.data(), 257), ErrorCodeIllegalValue);
    EXPECT_EQ(m_core.falseColorZonesChangedCalls, 1);
}

TEST_F(Quor3CameraState, MonitorColorSpaceAndDefaultCalibrationForward)
{
    // The core resolves the enum to its colour space object and forwards it with the monitor id to
    // do_setMonitorColorSpace, which the test core records.
    ASSERT_EQ(m_core.setMonitorColorSpace(2, ColorSpaceRec2100Pq), ErrorCodeSuccess);
    EXPECT_EQ(m_core.lastMonitorId, 2u);
    EXPECT_NE(m_core.lastMonitorColorSpace, nullptr);
    EXPECT_EQ(m_core.lastMonitorColorSpace, m_core.getColorSpace(ColorSpaceRec2100Pq));
    // The value 18 resolves to no colour space, yet the call succeeds and forwards nullptr.
    ASSERT_EQ(m_core.setMonitorColorSpace(1, static_cast<ColorSpace>(18)), ErrorCodeSuccess);
    EXPECT_EQ(m_core.lastMonitorColorSpace, nullptr);

    const DisplayCalibration* calibration = nullptr;
    // The default calibration is whatever the test core's do_getDefaultCalibration points to.
    ASSERT_EQ(m_core.getDefaultCalibration(0, &calibration), ErrorCodeSuccess);
    EXPECT_EQ(calibration, &m_core.defaultCalibration);
}

TEST_F(Quor3CameraState, IdealNoiseLutWithoutSetsIsACopy)
{
    const std::vector<double> lut(4096, 0.25);
    // With no sets (nullptr and count 0), the result equals the input LUT element for element.
    EXPECT_EQ(Quor3CameraImageCore::computeIdealNoiseLut(lut, nullptr, 0), lut);
}

} // namespace
} // namespace camera_image_core
