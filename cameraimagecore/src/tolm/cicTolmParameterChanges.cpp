/*
 * Routes a changed parameter to the core state it affects. handleParamChanged splits the id into a
 * code and a branch, then offers the code to the group handlers for noise reduction, CDL look,
 * multicam rendering, preview scaler and main scaler, in that order. The first handler that
 * returns true ends the call; otherwise the switch handles the remaining codes, and any other code
 * throws. The group handlers here reach their targets through requireColorLuts and requireSarn2,
 * which throw when those objects were never built.
 */
#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "tolm/cicTolmImageCore.h"

#include <span>

// What a parameter change does to the core's members and which nodes it marks changed. The marks
// follow the action, in the listed order; a failing action marks nothing.

namespace camera_image_core {

namespace {

constexpr const char* kColorLutsParameterMessage =
    "The use of this parameter is only allowed after initializing the mColorLuts via the initializeQuorColorLuts "
    "method!";

// The CDL LUT nodes of every branch, the TFT's last or first.
constexpr unsigned kCdlLutNodes[] = {0x1000025, 0x2000025, 0x4000025, 0x8000025, 0x10000025, 0x20000025};
// The same CDL LUT nodes with the TFT first; the CDL codes and the white gains mark in this order.
constexpr unsigned kCdlLutNodesTftFirst[] = {0x10000025, 0x1000025, 0x2000025, 0x4000025, 0x8000025, 0x20000025};
// The CDL matrix (code 9) of each branch, TFT first.
constexpr unsigned kSaturationNodes[] = {0x10000009, 0x1000009, 0x2000009, 0x4000009, 0x8000009, 0x20000009};
// The TELU gain (24), renoiser (27) and AFA noise (30) nodes, the CDL LUTs of every branch except
// look recording, and the normalization (code 11) of all six branches.
constexpr unsigned kExposureIndexNodes[] = {24,        27,        30,        0x10000025, 0x1000025,
                                            0x2000025, 0x4000025, 0x8000025, 0x1000000B, 0x100000B,
                                            0x200000B, 0x400000B, 0x800000B, 0x2000000B};
// The 3D LUT (code 10) of EVF A and B, monitors A and B and the TFT, plus the look-recording CDL
// LUT 0x20000025 rather than its 3D LUT.
constexpr unsigned kCinemaKneeNodes[] = {0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x1000000A, 0x20000025};
// The 3D LUT of all six branches, TFT first.
constexpr unsigned kLutIntensityNodes[] = {0x1000000A, 0x100000A, 0x200000A, 0x400000A, 0x800000A, 0x2000000A};

constexpr unsigned kExposureIndexCode = 1001;
constexpr unsigned kColorTemperatureCode = 2001;
constexpr unsigned kTintCode = 2003;
constexpr unsigned kRedGainCode = 2004;
constexpr unsigned kBlueGainCode = 2005;
constexpr unsigned kTbccDesaturationCode = 3101;
constexpr unsigned kCinemaKneeIntensityCode = 3230;
constexpr unsigned kCinemaKneeGammaCode = 3231;
constexpr unsigned kLuminanceLevelCode = 7100;
constexpr unsigned kRenoiseLevelCode = 8101;
constexpr unsigned kLutIntensityCode = 10006;
constexpr unsigned kRecordingWidthCode = 11000;
constexpr unsigned kRecordingHeightCode = 11001;

constexpr unsigned kNoiseReductionNode = 21;
constexpr unsigned kTbccNode = 22;
constexpr unsigned kRenoiseNode = 27;
constexpr unsigned kAfaNoiseNode = 30;
// The QUORCORE low-low (0x2D) and detail-data (0x2E) encoders.
constexpr unsigned kQuorcoreEncoderNodes[] = {45, 46};

void markNodes(CameraImageCore& core, std::span<const unsigned> nodes)
{
    for (const unsigned node : nodes) {
        core.markNodeChanged(node);
    }
}

} // namespace

void TolmImageCore::handleParamChanged(PipelineParameter& parameter, double /*oldValue*/)
{
    unsigned code = static_cast<unsigned>(parameter.id);
    unsigned branch = 0;
    // After this, code alone selects the handler, and branch carries the branch bits on to the
    // luminance-level and preview-scaler handling.
    splitId(code, branch);
    const double value = parameter.value;

    // Short-circuit order matters: a code taken by an earlier handler never reaches a later one or
    // the switch, and an exception from a handler stops the chain.
    if (applyNoiseReductionParameter(code, value) || applyLookParameter(code, value) ||
        applyMulticamRenderingParameter(code, value) || applyPreviewScalerParameter(code, branch, value) ||
        applyMainScalerParameter(code, value)) {
        return;
    }
    switch (code) {
    case kExposureIndexCode:
        setExposureIndex(value);
        markNodes(*this, kExposureIndexNodes);
        return;
    case kColorTemperatureCode:
        // The mode records which white-balance source is newest before the update. The flags
        // differ per code: temperature (true, false), tint (false, true), gains (true, true).
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        onWhiteBalanceChanged(true, false);
        return;
    case kTintCode:
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        onWhiteBalanceChanged(false, true);
        return;
    case kRedGainCode:
    case kBlueGainCode:
        m_whiteBalanceMode = WhiteBalanceModeGainsNewer;
        onWhiteBalanceChanged(true, true);
        return;
    case kTbccDesaturationCode:
        markNodeChanged(kTbccNode);
        return;
    case kCinemaKneeIntensityCode:
        m_cinemaKneeLut.setMix(value);
        markNodes(*this, kCinemaKneeNodes);
        return;
    // Accepted without any state change or mark, so it does not reach the throwing default.
    case kCinemaKneeGammaCode:
        return;
    case kLuminanceLevelCode:
        // Applies to the parameter's own branch, which then has its 3D LUT (10), normalization
        // (11) and calibration LUT (44) marked.
        setLuminanceLevel(branch, value);
        markNodeChanged(branch | 10);
        markNodeChanged(branch | 11);
        markNodeChanged(branch | 44);
        return;
    case kRenoiseLevelCode:
        markNodeChanged(kRenoiseNode);
        return;
    // The AFA noise factors are read back from the parameters when node 30's LUT is rebuilt, so
    // marking is enough here.
    case 10003:
    case 10004:
    case 10005:
        markNodeChanged(kAfaNoiseNode);
        return;
    case kLutIntensityCode:
        setLutIntensity(value);
        // Normalization is recomputed from the new intensity before the 3D LUTs are marked.
        do_updateNormalization();
        markNodes(*this, kLutIntensityNodes);
        return;
    case kRecordingWidthCode:
    case kRecordingHeightCode: {
        // The handler takes both sides at once; the other side is its parameter's value.
        const auto side = [this](unsigned id) {
            // The value passes through int, so 1920.9 becomes 1920.
            return static_cast<uint32_t>(static_cast<int>(findParameter(id).value));
        };
        // Both sides are read from the parameter store, the changed one included, so either code
        // sends the full current size.
        m_quorcoreHandler.setRecordingSize(side(kRecordingWidthCode), side(kRecordingHeightCode));
        markNodes(*this, kQuorcoreEncoderNodes);
        return;
    }
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter in handleParamChanged");
    }
}

bool TolmImageCore::applyNoiseReductionParameter(unsigned code, double value)
{
    switch (code) {
    case 1200:
        // Enabled only above 0.01, so 0.005 turns it off.
        requireSarn2().setEnabled(value > 0.01);
        break;
    case 1201:
        // The value truncates to a preset number, e.g. 2.7 selects 2, and applySarn2Preset runs
        // after it is stored.
        requireSarn2().setPresetStrength(static_cast<unsigned>(static_cast<int>(value)));
        applySarn2Preset();
        break;
    case 1202:
        requireSarn2().setKGainRed(value);
        break;
    case 1203:
        requireSarn2().setKGainGreen(value);
        break;
    case 1204:
        requireSarn2().setKGainBlue(value);
        break;
    case 1205:
        requireSarn2().setWeightSpatialNeighbors(value);
        break;
    case 1206:
        requireSarn2().setWeightLastValue(value);
        break;
    case 1207:
        requireSarn2().setGhostPercentageLuminance(value);
        break;
    case 1208:
        requireSarn2().setGhostPercentageColorRedBlue(value);
        break;
    case 1209:
        requireSarn2().setGhostPercentageColorGreen(value);
        break;
    case 1216:
        requireSarn2().setKMinColorGhostDelta(value);
        break;
    default:
        return false;
    }
    // Every accepted code, the preset included, marks node 21 after its setter.
    markNodeChanged(kNoiseReductionNode);
    return true;
}

bool TolmImageCore::applyLookParameter(unsigned code, double value)
{
    switch (code) {
    case 3001:
    case 3002:
    case 3003:
    case 3011:
    case 3012:
    case 3013:
    case 3021:
    case 3022:
    case 3023:
        // requireColorLuts throws before anything is set, so the multicam rendering copy is only
        // updated together with the colour LUTs.
        requireColorLuts(kColorLutsParameterMessage).setCdlParameter(code, value);
        m_multicamRendering.setCdlParameter(code, value);
        markNodes(*this, kCdlLutNodesTftFirst);
        return true;
    case 3040:
        requireColorLuts(kColorLutsParameterMessage).setSaturation(value);
        markNodes(*this, kSaturationNodes);
        return true;
    default:
        return false;
    }
}

bool TolmImageCore::applyMulticamRenderingParameter(unsigned code, double value)
{
    multicam_mode::MulticamLog2LogRendering& rendering = m_multicamRendering;
    // A master value at masterCode, its red, green and blue channels at the three codes after it.
    const auto masterOrChannel = [code, value](unsigned masterCode, double& master, double(&channels)[3]) {
        if (code == masterCode) {
            master = value;
            return true;
        }
        if (code > masterCode && code <= masterCode + 3) {
            channels[code - masterCode - 1] = value;
            return true;
        }
        return false;
    };
    const auto single = [code, value](unsigned fieldCode, double& field) {
        if (code != fieldCode) {
            return false;
        }
        field = value;
        return true;
    };

    // Evaluated on its own first because the marking order below depends on whether the white
    // gains changed.
    const bool white = masterOrChannel(3060, rendering.whiteMasterGain, rendering.whiteChannelGain);
    // The chain stops at the first match. 3204 and 3214 sit just past the 3200 and 3210 triples,
    // so they never fall into a channel slot.
    const bool handled = white || masterOrChannel(3050, rendering.liftMaster, rendering.lift) ||
                         masterOrChannel(3200, rendering.pedestalMaster, rendering.pedestal) ||
                         masterOrChannel(3210, rendering.blackGammaMaster, rendering.blackGamma) ||
                         single(3204, rendering.pedestalBreakpoint) || single(3214, rendering.blackGammaBreakpoint) ||
                         single(3215, rendering.blackGammaTransition) || single(3220, rendering.knee) ||
                         single(3221, rendering.kneeBreakpoint);
    if (!handled) {
        return false;
    }
    // The white gains and the effective lift, pedestal and black gamma follow master + channel.
    rendering.updateDerived();
    // Both lists hold the same six CDL LUT nodes; only the marking order differs.
    markNodes(*this, white ? std::span<const unsigned>(kCdlLutNodesTftFirst) : std::span<const unsigned>(kCdlLutNodes));
    return true;
}

Quor3ColorLuts& TolmImageCore::requireColorLuts(const char* message) const
{
    if (!m_colorLuts) {
        // Throws ErrorCodeIllegalCall with the caller's message, e.g. the initialize-first text
        // for the CDL codes.
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, message);
    }
    return *m_colorLuts;
}

Sarn2& TolmImageCore::requireSarn2() const
{
    if (!m_sarn2) {
        // A missing noise-reduction object is reported as missing data rather than as an illegal
        // call.
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The noise-reduction settings were not built");
    }
    return *m_sarn2;
}

} // namespace camera_image_core
