/*
 * Reconfigures one monitor branch per call: false colour, look mode, output colour space, LUT path
 * mode, EVF boost, luminance level and display calibration. Each operation finds the branch's
 * MonitorPath and checks that the branch and value fit that kind of branch. It then changes the
 * path and marks the dependent ids (branch | code) changed. Several also rerun
 * updateBranchNormalization, so the normalization gain and offset follow the new state. Setters
 * that compare old and new values mark nothing when the value is unchanged. Some refuse input by
 * returning an error code and others by throwing CicSignal.
 */
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

#include <algorithm>
#include <initializer_list>

// The operations that configure the monitor branches: false colour, look mode, output colour
// space, LUT path mode, EVF boost, luminance level and display calibration.

namespace camera_image_core {

namespace {

// The per-branch code of the false-colour mode id.
constexpr unsigned kModeCode = 21;
constexpr unsigned kCdlLutCode = 37;
// The only EVF type for which do_getDefaultCalibration returns a factory calibration.
constexpr int kViewfinderEvfType = 7;

bool isViewfinder(unsigned branch)
{
    return branch == MonitorBranchEvfA || branch == MonitorBranchEvfB;
}

bool isSdiMonitor(unsigned branch)
{
    return branch == MonitorBranchMonA || branch == MonitorBranchMonB;
}

// The branches with a false-colour mode, in the order their modes are registered.
constexpr MonitorBranch kModeBranches[] = {MonitorBranchTft, MonitorBranchEvfA, MonitorBranchEvfB, MonitorBranchMonA,
                                           MonitorBranchMonB};

} // namespace

TolmImageCore::MonitorPath* TolmImageCore::findMonitorPath(unsigned branch) const
{
    // Returns nullptr for any id that is not one of the six monitor branches, the main path
    // included. The setters that return codes rely on this.
    const int index = monitorBranchIndex(branch);
    return index < 0 ? nullptr : m_monitorPaths[static_cast<size_t>(index)].get();
}

void TolmImageCore::handleModeChanged(PipelineMode& mode)
{
    unsigned code = static_cast<unsigned>(mode.id);
    unsigned branch = 0;
    // Afterwards the code must be 21 and the branch one of the five in kModeBranches. Anything
    // else throws ErrorCodeUnknownId.
    splitId(code, branch);
    if (code != kModeCode ||
        std::find(std::begin(kModeBranches), std::end(kModeBranches), branch) == std::end(kModeBranches)) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown mode");
    }
    getMonitorPath(branch)->falseColor = mode.value;
    // Normalization is recomputed from the new false-colour value before the nodes are marked.
    updateBranchNormalization(branch);
    // Marks the monitor matrix (36), CDL LUT (37), CDL matrix (9), 3D LUT (10) and normalization
    // (11) of the branch.
    for (const unsigned node : {36u, 37u, 9u, 10u, 11u}) {
        markNodeChanged(branch | node);
    }
    if (isSdiMonitor(branch)) {
        // The SDI encoder matrix also depends on false colour, because the encoder switches to
        // Rec.1886 when false colour is on.
        markNodeChanged(branch | 26);
    }
}

void TolmImageCore::onFalseColorZonesChanged()
{
    for (const MonitorBranch branch : kModeBranches) {
        uint8_t value = 0;
        // Only branches whose false colour is on get their CDL LUT marked. The others are not
        // showing the zones.
        getMode(static_cast<int>(branch | kModeCode), value);
        if (value != 0) {
            markNodeChanged(branch | kCdlLutCode);
        }
    }
}

int TolmImageCore::setMonitorLook(unsigned branch, LookMode lookMode)
{
    return executeGuarded([&] {
        const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
        // The path is fetched before the look mode is checked. Exactly four look modes are
        // accepted.
        if (lookMode != LookModeFull && lookMode != LookModeBypassed && lookMode != LookModeBypassedAlternate &&
            lookMode != LookModeWirelessVideo) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown look mode!");
        }
        // Normalization and the branch update run only when setLookMode returns true.
        if (path->setLookMode(lookMode)) {
            updateBranchNormalization(branch);
            updateMonitorBranch(branch);
        }
    });
}

void TolmImageCore::do_setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace)
{
    const auto isOneOf = [this, colorSpace](std::initializer_list<ColorSpace> allowed) {
        return std::any_of(allowed.begin(), allowed.end(),
                           [this, colorSpace](ColorSpace space) { return colorSpace == getColorSpace(space); });
    };
    // A null colour space is always refused. Branches other than the TFT and the viewfinders
    // accept any non-null one.
    bool accepted = colorSpace != nullptr;
    if (monitorId == MonitorBranchTft) {
        accepted = accepted && isOneOf({ColorSpaceViewfinderTftSdr, ColorSpaceRec1886, ColorSpaceRec2100Pq});
    } else if (isViewfinder(monitorId)) {
        accepted = accepted && isOneOf({ColorSpaceViewfinderOledSdr, ColorSpaceViewfinderOledHdr,
                                        ColorSpaceViewfinderOledHdrDw203, ColorSpaceRec1886, ColorSpaceRec2100Pq});
    }
    if (!accepted) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal operation!");
    }
    // The branch update waits on setColorSpace returning true, but normalization is recomputed
    // even when it returns false.
    if (getMonitorPath(monitorId)->setColorSpace(colorSpace)) {
        updateMonitorBranch(monitorId);
    }
    updateBranchNormalization(monitorId);
}

int TolmImageCore::setMonitorLutPathMode(unsigned branch, unsigned value)
{
    // The viewfinders accept any value. The TFT accepts only 0 or 1, so TFT with 2 returns
    // ErrorCodeIllegalValue. All other branches are refused.
    const bool accepted = isViewfinder(branch) || (branch == MonitorBranchTft && value <= 1);
    MonitorPath* const path = findMonitorPath(branch);
    if (!accepted || path == nullptr) {
        return ErrorCodeIllegalValue;
    }
    if (static_cast<unsigned>(path->lutPathMode) != value) {
        path->lutPathMode = static_cast<int32_t>(value);
        // Marks the CDL LUT (37), 3D LUT (10), normalization (11) and calibration LUT (44), since
        // the shaper and the calibration depend on the mode.
        for (const unsigned code : {37u, 10u, 11u, 44u}) {
            markNodeChanged(branch | code);
        }
    }
    return ErrorCodeSuccess;
}

int TolmImageCore::setEvfBoost(unsigned branch, bool on)
{
    MonitorPath* const path = isViewfinder(branch) ? findMonitorPath(branch) : nullptr;
    if (path == nullptr) {
        return ErrorCodeIllegalValue;
    }
    // Only the CDL LUT is marked, because the boost lives in that chain.
    if ((path->evfBoost != 0) != on) {
        path->evfBoost = on ? 1 : 0;
        markNodeChanged(branch | kCdlLutCode);
    }
    return ErrorCodeSuccess;
}

void TolmImageCore::setLuminanceLevel(unsigned branch, double value)
{
    if (isSdiMonitor(branch)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No luminance for monitor branch!");
    }
    if (!isViewfinder(branch)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown monitor!");
    }
    // Only the path is updated here; no node is marked. The 3D LUT getter checks this level
    // against the colour space.
    getMonitorPath(branch)->setLuminanceLevel(static_cast<int>(value));
}

DisplayColorSpaceBase* TolmImageCore::getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned monitorId)
{
    const std::shared_ptr<MonitorPath> path = getMonitorPath(monitorId);
    // OLED HDR and OLED HDR Dw203 share the calibrated HDR display.
    switch (colorSpace) {
    case ColorSpaceViewfinderOledSdr:
        return path->calibratedSdr.get();
    case ColorSpaceViewfinderOledHdr:
    case ColorSpaceViewfinderOledHdrDw203:
        return path->calibratedHdr.get();
    default:
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown ColorSpace!");
    }
}

bool TolmImageCore::getColorSpaceInformation(unsigned branch)
{
    const int32_t mode = getMonitorPath(branch)->lutPathMode;
    // True for the same LUT path modes, 2 and 3, that turn on the calibration LUT.
    return mode == 2 || mode == 3;
}

void TolmImageCore::do_setDisplayCalibration(const DisplayCalibration* calibration, int monitorId)
{
    const auto branch = static_cast<unsigned>(monitorId);
    if (isSdiMonitor(branch)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No calibration for monitor branch!");
    }
    if (!isViewfinder(branch)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown monitor!");
    }
    // After the calibration is stored, the viewfinder branch is rebuilt through
    // updateMonitorBranch.
    getMonitorPath(branch)->setCalibration(calibration);
    updateMonitorBranch(branch);
}

const DisplayCalibration* TolmImageCore::do_getDisplayCalibration(int monitorId)
{
    const auto branch = static_cast<unsigned>(monitorId);
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    // The path is looked up before the branch kind is checked. Any branch other than the two
    // viewfinders throws.
    if (!isViewfinder(branch)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No calibration for monitor branch!");
    }
    return path->getCalibration();
}

void TolmImageCore::do_getDefaultCalibration(unsigned monitorId, const DisplayCalibration** out)
{
    if (monitorId != kViewfinderEvfType) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown evf type");
    }
    // The EVF type is checked before the output pointer.
    if (out == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No place for the default calibration");
    }
    *out = getFactoryDisplayCalibration(kViewfinderEvfType);
}

} // namespace camera_image_core
