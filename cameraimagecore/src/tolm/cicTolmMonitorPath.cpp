/*
 * Holds the state of one monitor branch. The constructor builds two separate calibrated panel
 * colour spaces on the same primaries and gamma-2.2 curve, each starting from the factory
 * calibration of display 7, then tunes one for SDR and one for HDR. The setters report whether a
 * change needs the branch rebuilt. isBypassed answers from lookMode and falseColor alone whether a
 * node code does nothing in this branch.
 */
#include "tolm/cicTolmMonitorPath.h"

#include "colorSpace/cicColorSpaceNames.h"
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"

namespace camera_image_core {

namespace {

// The D65 white point; the primaries and gamma below are shared by the SDR and HDR panel spaces.
constexpr Chromaticity kWhite{0.3127, 0.329};
constexpr Chromaticity kRed{0.645, 0.33};
constexpr Chromaticity kGreen{0.275, 0.64};
constexpr Chromaticity kBlue{0.147, 0.065};
constexpr double kPanelGamma = 2.2;
// The viewfinder panel's factory record, the default for every monitor path.
constexpr int kViewfinderDisplayId = 7;
constexpr int kSdrPeakLuminance = 300;
constexpr int kHdrPeakLuminance = 500;
constexpr int kHdrLuminanceLevel = 3;

// Each call makes its own object, so the SDR and HDR spaces share no state except what the paired
// setters below give both.
std::shared_ptr<CalibratedDisplayColorSpace> makePanelSpace(const char* name)
{
    auto space =
        std::make_shared<CalibratedDisplayColorSpace>(kWhite, kRed, kGreen, kBlue, EotfTypeGamma, kPanelGamma, name);
    space->setCalibration(getFactoryDisplayCalibration(kViewfinderDisplayId));
    return space;
}

// Modes 2 and 4 count as bypassed; wireless video (5) does not, and callers that need it test it
// separately.
bool isLookBypassed(int32_t lookMode)
{
    return lookMode == LookModeBypassed || lookMode == LookModeBypassedAlternate;
}

} // namespace

TolmMonitorPath::TolmMonitorPath(const DisplayColorSpaceBase* colorSpace)
    : colorSpace(colorSpace)
    , calibratedSdr(makePanelSpace(kViewfinderOledCalibratedSdrName))
    , calibratedHdr(makePanelSpace(kViewfinderOledCalibratedHdrName))
{
    calibratedSdr->setPeakLuminance(kSdrPeakLuminance);
    calibratedHdr->setHdr(true);
    calibratedHdr->setLuminanceLevel(kHdrLuminanceLevel);
    calibratedHdr->setPeakLuminance(kHdrPeakLuminance);
}

bool TolmMonitorPath::setColorSpace(const DisplayColorSpaceBase* space)
{
    if (space == colorSpace) {
        return false;
    }
    colorSpace = space;
    // The new space is stored even when this returns false, and look mode 4 still returns true
    // because only 2 and 5 are excluded.
    return lookMode != LookModeBypassed && lookMode != LookModeWirelessVideo;
}

bool TolmMonitorPath::setLookMode(int32_t mode)
{
    const bool changed = mode != lookMode;
    lookMode = mode;
    return changed;
}

void TolmMonitorPath::setCalibration(const DisplayCalibration* calibration)
{
    calibratedSdr->setCalibration(calibration);
    calibratedHdr->setCalibration(calibration);
}

const DisplayCalibration* TolmMonitorPath::getCalibration() const
{
    return calibratedSdr->getCalibration();
}

void TolmMonitorPath::setLuminanceLevel(int level)
{
    calibratedSdr->setLuminanceLevel(level);
    // The HDR space is pinned back to level 3 whatever is passed, e.g. level 1 leaves SDR at 1 and
    // HDR at 3.
    calibratedHdr->setLuminanceLevel(kHdrLuminanceLevel);
}

bool TolmMonitorPath::isBypassed(unsigned code) const
{
    // Example: look mode 5 with false colour off leaves 37 active and bypasses 9, 10, 11 and 36;
    // false colour on with look mode 1 bypasses 9, 10 and 11 and leaves 36 active.
    switch (code) {
    case 37:
        return isLookBypassed(lookMode);
    case 9:
    case 10:
    case 11:
        return falseColor != 0 || isLookBypassed(lookMode) || lookMode == LookModeWirelessVideo;
    case 36:
        return falseColor == 0;
    default:
        // Any unlisted code throws rather than being treated as active.
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown node type!");
    }
}

} // namespace camera_image_core
