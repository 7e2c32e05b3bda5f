/*
 * Tests TolmMonitorPath on its own: its initial state and which node codes each combination of
 * look mode and false colour bypasses. It also covers the calibrated panel spaces built from
 * factory display calibration 7 and what the setters return. Bypass is queried per node code with
 * isBypassed, which signals code 3 for codes 12, 26 and 44. setColorSpace returns true only when
 * the space differs and the look mode is one of those that carry it.
 */
#include "ExpectCicSignal.h"
#include "colorSpace/cicColorSpaceNames.h"
#include "colorSpace/cicColorSpaces.h"
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "tolm/cicTolmMonitorPath.h"

#include <gtest/gtest.h>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

TEST(TolmMonitorPath, FreshPathShowsTheFullLookWithoutFalseColor)
{
    const ColorSpaces spaces;
    DisplayColorSpace* rec1886 = spaces.getColorSpace(ColorSpaceRec1886);
    const TolmMonitorPath path(rec1886);
    EXPECT_EQ(path.colorSpace, rec1886);
    EXPECT_EQ(path.lookMode, LookModeFull);
    EXPECT_EQ(path.lutPathMode, 0);
    EXPECT_EQ(path.falseColor, 0);
    EXPECT_EQ(path.evfBoost, 0);
    // A fresh path bypasses the monitor matrix, code 36, but not the look.
    EXPECT_TRUE(path.isBypassed(36));
    EXPECT_FALSE(path.isBypassed(9));
}

TEST(TolmMonitorPath, BypassFollowsLookModeAndFalseColor)
{
    struct Case {
        int32_t lookMode;
        bool falseColor;
        bool cdlLut;     // code 37
        bool look;       // codes 9, 10, 11
        bool monitorMtx; // code 36
    };
    // Without false colour, modes 2 and 4 bypass everything, mode 1 only the monitor matrix, and
    // mode 5 everything but code 37. False colour bypasses the look codes in every mode and keeps
    // the monitor matrix, while code 37 still follows the mode.
    const Case cases[] = {
        {1, false, false, false, true}, {2, false, true, true, true},  {4, false, true, true, true},
        {5, false, false, true, true},  {1, true, false, true, false}, {2, true, true, true, false},
        {5, true, false, true, false},
    };
    // One path is reused across cases, so each case sets both the look mode and false colour.
    TolmMonitorPath path(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE("look mode " + std::to_string(c.lookMode) + (c.falseColor ? " false colour" : ""));
        path.setLookMode(c.lookMode);
        path.setFalseColor(c.falseColor);
        EXPECT_EQ(path.isBypassed(37), c.cdlLut);
        for (const unsigned code : {9u, 10u, 11u}) {
            EXPECT_EQ(path.isBypassed(code), c.look) << "code " << code;
        }
        EXPECT_EQ(path.isBypassed(36), c.monitorMtx);
    }
}

TEST(TolmMonitorPath, OtherNodeCodesAreRefused)
{
    const TolmMonitorPath path(nullptr);
    for (const unsigned code : {12u, 26u, 44u}) {
        expectCicSignal([&] { path.isBypassed(code); }, 3, "Unknown node type!");
    }
}

TEST(TolmMonitorPath, CalibratedPanelSpacesStartAtTheirPeaks)
{
    const TolmMonitorPath path(nullptr);
    // A path built without a colour space still has a calibration matching factory calibration 7
    // in dataType and displayId.
    const DisplayCalibration* panel = getFactoryDisplayCalibration(7);
    ASSERT_NE(path.getCalibration(), nullptr);
    EXPECT_EQ(path.getCalibration()->dataType, panel->dataType);
    EXPECT_EQ(path.getCalibration()->displayId, 7);
    EXPECT_STREQ(path.calibratedSdr->getName(), kViewfinderOledCalibratedSdrName);
    EXPECT_STREQ(path.calibratedHdr->getName(), kViewfinderOledCalibratedHdrName);
    // The SDR panel starts at peak 300 with luminance level 0, and the HDR panel at peak 500 with
    // level 3.
    EXPECT_EQ(path.calibratedSdr->getPeakLuminance(), 300);
    EXPECT_FALSE(path.calibratedSdr->isHdr());
    EXPECT_EQ(path.calibratedSdr->getLuminanceLevel(), 0);
    EXPECT_EQ(path.calibratedHdr->getPeakLuminance(), 500);
    EXPECT_TRUE(path.calibratedHdr->isHdr());
    EXPECT_EQ(path.calibratedHdr->getLuminanceLevel(), 3);
}

TEST(TolmMonitorPath, LuminanceLevelMovesOnlyTheSdrPanel)
{
    TolmMonitorPath path(nullptr);
    // Level 1 reaches only the SDR panel, while the HDR panel stays at 3.
    path.setLuminanceLevel(1);
    EXPECT_EQ(path.calibratedSdr->getLuminanceLevel(), 1);
    EXPECT_EQ(path.calibratedHdr->getLuminanceLevel(), 3);
}

TEST(TolmMonitorPath, ColorSpaceChangeReportsWhetherTheLookCarriesIt)
{
    const ColorSpaces spaces;
    DisplayColorSpace* rec1886 = spaces.getColorSpace(ColorSpaceRec1886);
    DisplayColorSpace* panel = spaces.getColorSpace(ColorSpaceViewfinderOledSdr);
    TolmMonitorPath path(rec1886);
    // Setting the space already held returns false.
    EXPECT_FALSE(path.setColorSpace(rec1886));
    EXPECT_TRUE(path.setColorSpace(panel));
    EXPECT_EQ(path.colorSpace, panel);
    path.setLookMode(2);
    // Under look mode 2 the new space is still stored but reported as false.
    EXPECT_FALSE(path.setColorSpace(rec1886));
    EXPECT_EQ(path.colorSpace, rec1886);
    path.setLookMode(5);
    EXPECT_FALSE(path.setColorSpace(panel));
    // Moving from mode 5 to 4 returns true, and under 4 a colour space change is reported again;
    // repeating mode 4 returns false.
    EXPECT_TRUE(path.setLookMode(4));
    EXPECT_TRUE(path.setColorSpace(rec1886));
    EXPECT_FALSE(path.setLookMode(4));
}

} // namespace
} // namespace camera_image_core
