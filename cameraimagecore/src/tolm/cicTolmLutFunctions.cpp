/*
 * Picks the LUT function that the base's node getters sample for a given node id. Each id is split
 * into a branch bit and a code. The getters then choose a function from that branch's MonitorPath
 * state (look mode, false colour, LUT path mode, EVF boost, colour space), the core's multicam
 * mode and the Quor3ColorLuts obtained through requireColorLuts. The 3D LUT getters set the colour
 * space of the shared cinema-knee LUT before passing it on, so the knee's state follows the most
 * recent request.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "lutFunc/cicEvfBoost.h"
#include "lutFunc/cicPre3dShaper.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "tolm/cicTolmImageCore.h"

namespace camera_image_core {

namespace {

// Full id of the TFT CDL LUT node. It is matched against the whole node id, so the same code on
// another branch does not reach the TFT path.
constexpr unsigned kTftCdlLutNode = MonitorBranchTft | 37;
// Has no branch bit, so it is a main-path id.
constexpr unsigned kFaceDetectLutNode = 55;
constexpr unsigned kCdlLutCode = 37;
constexpr unsigned kCalibrationLutCode = 44;
constexpr unsigned k3dLutCode = 10;
constexpr unsigned kDrtNode = 41;
constexpr unsigned kLuminanceLevelCode = 7100;
// The 3D LUT getter accepts levels 0 to 2 for an EVF in SDR and requires exactly 3 for an EVF in
// HDR.
constexpr int kMaximumSdrLuminanceLevel = 2;
constexpr int kHdrLuminanceLevel = 3;

bool isLookBypassed(int32_t lookMode)
{
    return lookMode == LookModeBypassed || lookMode == LookModeBypassedAlternate;
}

// LUT path modes 1 and 2 add the pre-3D shaper. Modes 2 and 3 turn on the calibration LUT, so mode
// 2 gets both.
bool isPreShaped(int32_t lutPathMode)
{
    return lutPathMode == 1 || lutPathMode == 2;
}

bool isViewfinderBranch(unsigned branch)
{
    return branch == MonitorBranchEvfA || branch == MonitorBranchEvfB;
}

// The lift and the pre-3D-LUT shaper of the viewfinder and TFT CDL LUT chains; never changed.
const EvfBoost& evfBoost()
{
    // Function-local statics are built once, on first use. Every branch's CDL list stores pointers
    // to these same objects.
    static const EvfBoost boost;
    return boost;
}

const Pre3dShaper& pre3dShaper()
{
    static const Pre3dShaper shaper(0.09286412512218964, 0.0625);
    return shaper;
}

} // namespace

// Serves only two ids: the TFT CDL LUT node and the face-detect node. Any other id throws
// ErrorCodeUnknownId.
LutFunc* TolmImageCore::getLutFunc(unsigned nodeId, bool noMark) const
{
    const LutFunc* function = nullptr;
    if (nodeId == kTftCdlLutNode) {
        // The const_cast lets this const getter call the non-const getMonitorPath.
        const std::shared_ptr<MonitorPath> path = const_cast<TolmImageCore*>(this)->getMonitorPath(MonitorBranchTft);
        function = isLookBypassed(path->lookMode) ? &identityLutFunc : m_tftView.getDecodingFunction(false);
    } else if (nodeId == kFaceDetectLutNode) {
        if (!noMark) {
            getNode(nodeId, NodeCategoryLut)->used = 1;
        }
        function = &m_faceDetectLookup;
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown lut node");
    }
    // The base's getters only sample the function.
    return const_cast<LutFunc*>(function);
}

LutFuncRgb* TolmImageCore::getRgbLutFunc(unsigned nodeId, int /*size*/)
{
    const unsigned code = nodeId & kTolmCodeMask;
    const unsigned branch = nodeId & kTolmBranchMask;
    // The CDL code is accepted on all six monitor branches. The main path is refused because its
    // index is -1. The calibration code is accepted only on EVF A and EVF B.
    if (code == kCdlLutCode && monitorBranchIndex(branch) >= 0) {
        return getCdlLutFunction(branch);
    }
    if (code == kCalibrationLutCode && isViewfinderBranch(branch)) {
        return getCalibrationLutFunction(branch);
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown rgb lut node");
}

// The checks run in a fixed order. False colour comes first: the composite for wireless video,
// otherwise the false-colour stage's LUT. Next comes wireless video without false colour, then a
// bypassed look, and last the look itself. The look is the multicam rendering or the CDL triple.
LutFuncRgb* TolmImageCore::getCdlLutFunction(unsigned branch)
{
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    if (path->falseColor != 0) {
        if (path->lookMode == LookModeWirelessVideo) {
            return &m_falseColorComposite;
        }
        if (!m_falseColor) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The false-colour stage was not built");
        }
        return m_falseColor->getLut();
    }
    if (path->lookMode == LookModeWirelessVideo) {
        return &m_falseColorTriple;
    }
    if (isLookBypassed(path->lookMode)) {
        return &m_identityRgb;
    }
    Quor3ColorLuts& colorLuts = requireColorLuts(kNoColorLutsForMethod);
    LutFuncRgb* look = m_multicamMode != 0 ? static_cast<LutFuncRgb*>(&m_multicamRendering)
                                           : static_cast<LutFuncRgb*>(&colorLuts.getCdlTriple());
    // MonA, MonB and the look recording get the bare look. Only the viewfinders and the TFT have a
    // chain.
    if (branch != MonitorBranchEvfA && branch != MonitorBranchEvfB && branch != MonitorBranchTft) {
        return look;
    }
    LutFuncRgbList& list = path->cdlLutList;
    // The list is rebuilt on each call so entries do not pile up. The returned pointer refers to
    // the path's own list, so the next call for the same branch changes what an earlier caller
    // holds. For example, EVF A with the boost on and LUT path mode 2 gives look, boost, shaper;
    // TFT in mode 0 gives look only.
    list.clear();
    list.add(look);
    if (path->evfBoost != 0) {
        list.add(&evfBoost());
    }
    if (isPreShaped(path->lutPathMode)) {
        list.add(&pre3dShaper());
    }
    return &list;
}

LutFuncRgb* TolmImageCore::getCalibrationLutFunction(unsigned branch)
{
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    const ColorSpace colorSpace = pathColorSpaceIndex(*path);
    const bool calibrated = path->lutPathMode == 2 || path->lutPathMode == 3;
    // Only OLED SDR and OLED HDR are calibrated here, and only in LUT path modes 2 or 3. Every
    // other case, OLED HDR Dw203 included, returns identity.
    if (!calibrated || (colorSpace != ColorSpaceViewfinderOledSdr && colorSpace != ColorSpaceViewfinderOledHdr)) {
        return &m_identityRgb;
    }
    // Points the path's calibration LUT at the calibrated display that matches the colour space.
    path->calibrationLut.setDisplay(colorSpace == ColorSpaceViewfinderOledSdr ? path->calibratedSdr.get()
                                                                              : path->calibratedHdr.get());
    return &path->calibrationLut;
}

// Serves callers that do not need the mode, which is discarded.
LutFunc3D* TolmImageCore::do_get3dLut(unsigned nodeId)
{
    LutMode mode = 0;
    return do_get3dLut(nodeId, mode);
}

LutFunc3D* TolmImageCore::do_get3dLut(unsigned nodeId, LutMode& mode)
{
    const unsigned branch = nodeId & kTolmBranchMask;
    const std::shared_ptr<MonitorPath> path = getMonitorPath(branch);
    // The mode reports 0 when a bypassed 3D LUT gives identity, and 1 when a real chain is built.
    if (path->isBypassed(k3dLutCode)) {
        mode = 0;
        return &m_identity3d;
    }
    Quor3ColorLuts& colorLuts = requireColorLuts(kNoColorLutsForMethod);
    mode = 1;

    const bool multicam = m_multicamMode != 0;
    multicam_mode::CinemaKneeLut* knee = nullptr;
    const multicam_mode::MccLut* mcc = nullptr;
    if (multicam) {
        // Multicam uses the knee for every branch, but the MCC LUT only for MonA, MonB and the
        // look recording.
        m_cinemaKneeLut.setColorSpace(static_cast<unsigned>(pathColorSpaceIndex(*path)));
        knee = &m_cinemaKneeLut;
        if (branch == MonitorBranchMonA || branch == MonitorBranchMonB || branch == MonitorBranchLookRecording) {
            mcc = &m_mccController.getLut();
        }
    }
    if (isViewfinderBranch(branch)) {
        // The level parameter is read as branch | 7100 and truncated to int. The unsigned cast
        // makes a negative level fail the SDR range check: -1 becomes a huge value greater than 2.
        const int level = static_cast<int>(findParameter(branch | kLuminanceLevelCode).value);
        if (path->colorSpace == getColorSpace(ColorSpaceViewfinderOledSdr) &&
            static_cast<unsigned>(level) > static_cast<unsigned>(kMaximumSdrLuminanceLevel)) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                            "A Monitoring 3D-Lut was requested with an EVF-SDR color space selected but a luminance "
                            "level set outside of the [0, 2] range!");
        }
        if ((path->colorSpace == getColorSpace(ColorSpaceViewfinderOledHdr) ||
             path->colorSpace == getColorSpace(ColorSpaceViewfinderOledHdrDw203)) &&
            level != kHdrLuminanceLevel) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                            "A Monitoring 3D-Lut was requested with an EVF-HDR color space selected but a luminance "
                            "level != 3 which is required for EVF HDR viewing!");
        }
        // Only a level that passes both checks is stored on the viewfinder path.
        path->setLuminanceLevel(level);
    }
    return colorLuts.getLut3dChain(path->colorSpace, false, mcc, knee, branch, isPreShaped(path->lutPathMode));
}

// The node id here is a bare code, 10 or 41, with no branch bit. Output goes to the requested
// target colour space instead of a branch's colour space. OLED SDR and OLED HDR targets are
// refused before any LUT is built.
LutFunc3D* TolmImageCore::do_get3dLut(unsigned nodeId, ColorSpace target)
{
    Quor3ColorLuts& colorLuts = requireColorLuts(kNoColorLutsForMethod);
    if (target == ColorSpaceViewfinderOledSdr || target == ColorSpaceViewfinderOledHdr) {
        throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION,
                        "This function isn't implemented for EVF Luts which need a calibration!");
    }
    const bool multicam = m_multicamMode != 0;
    if (multicam) {
        // The knee is set to the target before either node is served, because both may return it.
        m_cinemaKneeLut.setColorSpace(static_cast<unsigned>(target));
    }
    if (nodeId == k3dLutCode) {
        const multicam_mode::MccLut* mcc = multicam ? &m_mccController.getLut() : nullptr;
        return colorLuts.getLut3dChain(getColorSpace(target), false, mcc, multicam ? &m_cinemaKneeLut : nullptr,
                                       MonitorBranchMain, false);
    }
    if (nodeId == kDrtNode) {
        // Multicam without custom DRTs uses the knee LUT itself as the DRT.
        if (multicam && !colorLuts.hasCustomDrts()) {
            return &m_cinemaKneeLut;
        }
        return colorLuts.getDrtChain(getColorSpace(target));
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
}

} // namespace camera_image_core
