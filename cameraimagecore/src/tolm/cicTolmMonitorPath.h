#pragma once

#include "colorSpace/cicCalibratedDisplayColorSpace.h"
#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc/cicGammaToCalibratedSignal1d.h"
#include "lutFunc/cicLutFuncRgbList.h"

#include <cstdint>
#include <memory>

namespace camera_image_core {

// How a monitor branch treats the look.
enum LookMode : int32_t {
    LookModeFull = 1,
    LookModeBypassed = 2,
    LookModeBypassedAlternate = 4,
    LookModeWirelessVideo = 5, // the wireless-video curve replaces the look
};

// The state of one monitor branch of the camera-internal core: its output colour space, how it
// treats the look, and the calibrated viewfinder panel spaces (SDR and HDR) used when the display
// calibration applies.
class TolmMonitorPath {
public:
    // Builds both calibrated panel spaces with the default viewfinder calibration: SDR at peak
    // 300, HDR at luminance level 3 and peak 500. colorSpace is not owned.
    explicit TolmMonitorPath(const DisplayColorSpaceBase* colorSpace);
    TolmMonitorPath(const TolmMonitorPath&) = delete;
    TolmMonitorPath& operator=(const TolmMonitorPath&) = delete;

    // False, and nothing stored, when the space is unchanged; otherwise whether the new space
    // reaches the output through the look (look mode neither 2 nor 5).
    bool setColorSpace(const DisplayColorSpaceBase* space);
    // Whether the value changed.
    bool setLookMode(int32_t mode);
    void setFalseColor(bool on) { falseColor = on ? 1 : 0; }
    // Installs the calibration in both panel spaces (their CicSignals reach the caller).
    void setCalibration(const DisplayCalibration* calibration);
    // The SDR panel space's calibration; null without one.
    const DisplayCalibration* getCalibration() const;
    // The SDR panel space takes level; the HDR one stays at level 3.
    void setLuminanceLevel(int level);
    // Whether the node of the code does nothing in this branch: 37 (CDL LUT) when the look is
    // bypassed; 9, 10, 11 (CDL matrix, 3D LUT, normalization) under false colour or without the
    // look; 36 (monitor matrix) unless false colour is on. CicSignal 3 for other codes.
    bool isBypassed(unsigned code) const;

    const DisplayColorSpaceBase* colorSpace;
    int32_t lookMode = LookModeFull;
    int32_t lutPathMode = 0; // 1, 2: the 3D LUT input is pre-shaped; 2, 3: the display calibration applies
    uint8_t falseColor = 0;
    uint8_t evfBoost = 0;
    std::shared_ptr<CalibratedDisplayColorSpace> calibratedSdr;
    std::shared_ptr<CalibratedDisplayColorSpace> calibratedHdr;
    // The branch's own CDL LUT chain and calibration LUT as the core hands them out, so that a
    // request for one branch leaves the function handed out for another unchanged.
    LutFuncRgbList cdlLutList;
    GammaToCalibratedSignal1d calibrationLut{kCalibrationLutGamma};

private:
    static constexpr double kCalibrationLutGamma = 2.4;
};

} // namespace camera_image_core
