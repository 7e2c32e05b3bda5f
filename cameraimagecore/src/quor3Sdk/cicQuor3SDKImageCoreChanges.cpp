/*
 * Turns parameter changes and direct setter calls into updates of the core's calculators and
 * rendering state. For each one it calls markNodeChanged on the nodes whose tables change.
 * handleParamChanged dispatches first by id range to the Sarn2, CDL, multicam, LIFA and AFA
 * setters, then by single id in a switch; an id matched nowhere throws ErrorCodeUnknownId. Paths
 * that touch m_colorLuts throw ErrorCodeIllegalCall while it is unset. The white-balance overrides
 * return error codes instead of throwing, and every path marks nodes only after its setters have
 * returned.
 */
#include "error/cicExceptions.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3/cicQuor3ColorLuts.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKNodeTable.h"
#include "quor3Sdk/cicQuor3SDKParameterTable.h"

namespace camera_image_core {

namespace {

// Inclusive bounds for the white-balance overrides: 11000 K is accepted, 11000.5 K refused.
constexpr double kMinColorTemperature = 2000;
constexpr double kMaxColorTemperature = 11000;
constexpr double kMinTint = -16;
constexpr double kMaxTint = 16;

// The parameter message is used by handleParamChanged, the function message by the direct setters.
constexpr const char* kColorLutsParameterMessage = "Setting of this parameter is only allowed after initializing the "
                                                   "mColorLuts via the initializeQuorColorLuts method!";
constexpr const char* kColorLutsFunctionMessage = "The use of this function is only allowed after initializing the "
                                                  "mColorLuts via the initializeQuorColorLuts method!";

// A NaN is in no range.
bool inRange(double value, double minimum, double maximum)
{
    return value >= minimum && value <= maximum;
}

// Three groups of three consecutive ids: 3001-3003, 3011-3013 and 3021-3023.
bool isCdlParameter(unsigned id)
{
    return (id >= 3001 && id <= 3003) || (id >= 3011 && id <= 3013) || (id >= 3021 && id <= 3023);
}

// The fractional part is dropped, e.g. 8.9 gives 8 taps.
uint32_t truncated(double value)
{
    return static_cast<uint32_t>(value);
}

} // namespace

void Quor3SDKImageCore::requireColorLuts(const char* message) const
{
    // Throws ErrorCodeIllegalCall with the caller's message while the colour LUTs have not been
    // set up.
    if (!m_colorLuts) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, message);
    }
}

void Quor3SDKImageCore::handleParamChanged(PipelineParameter& parameter, double /*oldValue*/)
{
    const auto id = static_cast<unsigned>(parameter.id);
    const double value = parameter.value;
    // The ranges are tested before the switch, so an id inside one of them never reaches the named
    // cases below.
    if (id >= 1200 && id <= 1209) {
        setSarn2(id, value);
        markNodeChanged(kQuor3SdkNodeSarn2);
    } else if (isCdlParameter(id)) {
        // Checked before either target is touched, so a refused CDL change alters neither the
        // colour LUTs nor the multicam rendering.
        requireColorLuts(kColorLutsParameterMessage);
        m_colorLuts->setCdlParameter(id, value);
        m_multicamRendering.setCdlParameter(id, value);
        markNodeChanged(kQuor3SdkNodeCdlLut);
    } else if ((id >= 3050 && id <= 3053) || (id >= 3060 && id <= 3063) || (id >= 3200 && id <= 3221)) {
        setMulticamRendering(id, value);
        markNodeChanged(kQuor3SdkNodeCdlLut);
    } else if (id >= 8001 && id <= 8011) {
        // setLifa and setAfaSets mark their own nodes, because which nodes change depends on the
        // id.
        setLifa(id, value);
    } else if ((id >= 9001 && id <= 9016) || id == 9021 || id == 9022) {
        setAfaSets(id, value);
    } else {
        switch (id) {
        // The exposure index moves the log curve, its inverse and both noise tables.
        case kQuor3SdkExposureIndex:
            setExposureIndex(value);
            for (const unsigned node :
                 {kQuor3SdkNodeTelu4, kQuor3SdkNodeTelu4Inverse, kQuor3SdkNodeRenoiseLut, kQuor3SdkNodeAfaSigmaLut}) {
                markNodeChanged(node);
            }
            break;
        case kQuor3SdkColorTemperature:
            // Only a parameter change switches the white-balance mode; the override setters below
            // leave it as it is.
            m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
            onWhiteBalanceChanged(true, false);
            break;
        case kQuor3SdkTint:
            m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
            onWhiteBalanceChanged(false, true);
            break;
        // Accepted ids that alter no table, so no node is marked.
        case 2004:
        case 2005:
        case kQuor3SdkTbccDesaturation:
        case 3231:
        case 8101:
            break;
        case 3040:
            requireColorLuts(kColorLutsParameterMessage);
            // Saturation feeds only the log CDL matrix node.
            m_colorLuts->setSaturation(value);
            markNodeChanged(kQuor3SdkNodeLogCdlMatrix);
            break;
        case 3230:
            m_cinemaKneeLut.setMix(value);
            markNodeChanged(kQuor3SdkNodeMasterLut);
            break;
        case kQuor3SdkNoiseMultY:
        case kQuor3SdkNoiseMultCb:
        case kQuor3SdkNoiseMultCr:
            markNodeChanged(kQuor3SdkNodeAfaSigmaLut);
            break;
        case 10006:
            // Normalisation is redone after the intensity changes and before the master LUT node
            // is marked.
            setLutIntensity(value);
            updateNormalization();
            markNodeChanged(kQuor3SdkNodeMasterLut);
            break;
        default:
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
        }
    }
}

void Quor3SDKImageCore::setSarn2(unsigned parameterId, double value)
{
    Sarn2& sarn2 = *m_sarn2;
    switch (parameterId) {
    case 1200:
        // Values at or below 0.01 disable Sarn2, e.g. 0.005.
        sarn2.setEnabled(value > 0.01);
        break;
    case 1201:
        // The strength is stored first so that applySarn2Preset picks up the new preset.
        sarn2.setPresetStrength(truncated(value));
        applySarn2Preset();
        break;
    case 1202:
        sarn2.setKGainRed(value);
        break;
    case 1203:
        sarn2.setKGainGreen(value);
        break;
    case 1204:
        sarn2.setKGainBlue(value);
        break;
    case 1205:
        sarn2.setWeightSpatialNeighbors(value);
        break;
    case 1206:
        sarn2.setWeightLastValue(value);
        break;
    case 1207:
        sarn2.setGhostPercentageLuminance(value);
        break;
    case 1208:
        sarn2.setGhostPercentageColorRedBlue(value);
        break;
    // Reached only by 1209, since handleParamChanged sends only ids 1200-1209 here.
    default: // 1209
        sarn2.setGhostPercentageColorGreen(value);
        break;
    }
}

// Lift, pedestal, black gamma, knee and white gains of the multicam log-to-log rendering; the
// effective per-channel values follow every master and channel change.
void Quor3SDKImageCore::setMulticamRendering(unsigned parameterId, double value)
{
    multicam_mode::MulticamLog2LogRendering& rendering = m_multicamRendering;
    // The last digit selects the channel, e.g. 3052 gives 1 and 3211 gives 0; only the per-channel
    // cases read it.
    const unsigned channel = parameterId % 10 - 1;
    switch (parameterId) {
    case 3050:
        rendering.liftMaster = value;
        break;
    case 3051:
    case 3052:
    case 3053:
        rendering.lift[channel] = value;
        break;
    case 3060:
        rendering.whiteMasterGain = value;
        break;
    case 3061:
    case 3062:
    case 3063:
        rendering.whiteChannelGain[channel] = value;
        break;
    case 3200:
        rendering.pedestalMaster = value;
        break;
    case 3201:
    case 3202:
    case 3203:
        rendering.pedestal[channel] = value;
        break;
    case 3204:
        rendering.pedestalBreakpoint = value;
        break;
    case 3210:
        rendering.blackGammaMaster = value;
        break;
    case 3211:
    case 3212:
    case 3213:
        rendering.blackGamma[channel] = value;
        break;
    case 3214:
        rendering.blackGammaBreakpoint = value;
        break;
    case 3215:
        rendering.blackGammaTransition = value;
        break;
    case 3220:
        rendering.knee = value;
        break;
    case 3221:
        rendering.kneeBreakpoint = value;
        break;
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
    }
    // Runs only for a recognised id; the throwing default skips it.
    rendering.updateDerived();
}

// The LIFA second stage: the horizontal calculator first; a setter that refuses the value leaves
// the later marks unmade.
void Quor3SDKImageCore::setLifa(unsigned parameterId, double value)
{
    aura_calc::AuraCalculatorLinear& horizontal = *m_lifaCalculatorHorizontal;
    aura_calc::AuraCalculatorLinear& vertical = *m_lifaCalculatorVertical;
    switch (parameterId) {
    case 8001:
        // Sharpening and detail break out of the switch so that the vertical node is marked after
        // it.
        horizontal.setSharpening(value);
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        vertical.setSharpening(value);
        break;
    case 8002:
        horizontal.setDetail(value);
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        vertical.setDetail(value);
        break;
    case kQuor3SdkLifaSecondStageNumberOfTaps:
        horizontal.setNumberOfTaps(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        vertical.setNumberOfTaps(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerVertical);
        // The bank is rebuilt from the stored parameters, not from the value argument.
        rebuildUnitScalerFilter();
        return;
    case kQuor3SdkLifaSecondStageMaxPhaseNumber:
        horizontal.setMaxPhaseNumber(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        vertical.setMaxPhaseNumber(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerVertical);
        rebuildUnitScalerFilter();
        return;
    case kQuor3SdkLifaSecondStageInHorizontal:
        // Scale factors apply to one direction only, so only that direction's node is marked.
        horizontal.setInputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        return;
    case kQuor3SdkLifaSecondStageOutHorizontal:
        horizontal.setOutputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerHorizontal);
        return;
    case kQuor3SdkLifaSecondStageInVertical:
        vertical.setInputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerVertical);
        return;
    case kQuor3SdkLifaSecondStageOutVertical:
        vertical.setOutputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeLifaScalerVertical);
        return;
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
    }
    // Reached only by 8001 and 8002.
    markNodeChanged(kQuor3SdkNodeLifaScalerVertical);
}

// The four adaptive sets of the AFA main scaler: sizes per direction, taps and phases on all four
// sets, and sharpening, detail and strength per channel on both directions.
void Quor3SDKImageCore::setAfaSets(unsigned parameterId, double value)
{
    // Raw pointers to the shared calculators, grouped so that one loop can set all four sets, the
    // two luma sets or the two chroma sets.
    aura_calc::AuraCalculatorAdaptiveSet* const all[] = {m_afaHorizontalLuma.get(), m_afaHorizontalChroma.get(),
                                                         m_afaVerticalLuma.get(), m_afaVerticalChroma.get()};
    aura_calc::AuraCalculatorAdaptiveSet* const luma[] = {m_afaHorizontalLuma.get(), m_afaVerticalLuma.get()};
    aura_calc::AuraCalculatorAdaptiveSet* const chroma[] = {m_afaHorizontalChroma.get(), m_afaVerticalChroma.get()};
    // Generic lambda that applies one setter to every set in a group.
    const auto forEach = [](auto& sets, auto&& apply) {
        for (aura_calc::AuraCalculatorAdaptiveSet* set : sets) {
            apply(*set);
        }
    };
    switch (parameterId) {
    case 9001:
        // Size changes touch the luma and chroma sets of one direction and mark only that
        // direction's node.
        m_afaHorizontalLuma->setInputScaleFactor(truncated(value));
        m_afaHorizontalChroma->setInputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeAfaScalerHorizontal);
        return;
    case 9002:
        m_afaHorizontalLuma->setOutputScaleFactor(truncated(value));
        m_afaHorizontalChroma->setOutputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeAfaScalerHorizontal);
        return;
    case 9021:
        m_afaVerticalLuma->setInputScaleFactor(truncated(value));
        m_afaVerticalChroma->setInputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeAfaScalerVertical);
        return;
    case 9022:
        m_afaVerticalLuma->setOutputScaleFactor(truncated(value));
        m_afaVerticalChroma->setOutputScaleFactor(truncated(value));
        markNodeChanged(kQuor3SdkNodeAfaScalerVertical);
        return;
    case 9003:
        // Taps and phases go to all four sets.
        forEach(all, [&](auto& set) { set.setNumberOfTaps(truncated(value)); });
        break;
    case 9004:
        forEach(all, [&](auto& set) { set.setMaxPhaseNumber(truncated(value)); });
        break;
    case 9005:
        forEach(luma, [&](auto& set) { set.setTextureSharpening(value); });
        break;
    case 9006:
        forEach(luma, [&](auto& set) { set.setSmoothSharpening(value); });
        break;
    case 9007:
        forEach(luma, [&](auto& set) { set.setTextureDetail(value); });
        break;
    case 9008:
        forEach(luma, [&](auto& set) { set.setSmoothDetail(value); });
        break;
    case 9009:
        forEach(chroma, [&](auto& set) { set.setTextureSharpening(value); });
        break;
    case 9010:
        forEach(chroma, [&](auto& set) { set.setSmoothSharpening(value); });
        break;
    case 9011:
        forEach(chroma, [&](auto& set) { set.setTextureDetail(value); });
        break;
    case 9012:
        forEach(chroma, [&](auto& set) { set.setSmoothDetail(value); });
        break;
    case 9013:
        forEach(luma, [&](auto& set) { set.setTextureStrength(value); });
        break;
    case 9014:
        forEach(luma, [&](auto& set) { set.setSmoothingStrength(value); });
        break;
    case 9015:
        forEach(chroma, [&](auto& set) { set.setTextureStrength(value); });
        break;
    case 9016:
        forEach(chroma, [&](auto& set) { set.setSmoothingStrength(value); });
        break;
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
    }
    // Every case that breaks changes sets in both directions, so both AFA nodes are marked.
    markNodeChanged(kQuor3SdkNodeAfaScalerHorizontal);
    markNodeChanged(kQuor3SdkNodeAfaScalerVertical);
}

void Quor3SDKImageCore::onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged)
{
    // Nothing changed, so nothing is marked.
    if (!colorTemperatureChanged && !tintChanged) {
        return;
    }
    // Either change moves the RGB balance, the log decoding and both noise tables.
    for (const unsigned node : {kQuor3SdkNodeRgbBalance, kQuor3SdkNodeQuorcoreLogDecoding, kQuor3SdkNodeRenoiseLut,
                                kQuor3SdkNodeAfaSigmaLut}) {
        markNodeChanged(node);
    }
    // Only a temperature change also marks the pre-TBCC matrix and TBCC nodes.
    if (colorTemperatureChanged) {
        markNodeChanged(kQuor3SdkNodePreTbccMatrix);
        markNodeChanged(kQuor3SdkNodeTbcc);
    }
}

int Quor3SDKImageCore::setColorTemperature(double kelvin)
{
    // A monochrome core refuses before the range check, so it answers IllegalCall even for an
    // out-of-range value.
    if (m_monochrome) {
        return ErrorCodeIllegalCall;
    }
    // A NaN fails both comparisons and is refused.
    if (!inRange(kelvin, kMinColorTemperature, kMaxColorTemperature)) {
        return ErrorCodeIllegalValue;
    }
    m_colorTemperatureOverride = kelvin;
    m_colorTemperatureOverrideSet = true;
    onWhiteBalanceChanged(true, false);
    return ErrorCodeSuccess;
}

int Quor3SDKImageCore::setTint(double tint)
{
    if (m_monochrome) {
        return ErrorCodeIllegalCall;
    }
    if (!inRange(tint, kMinTint, kMaxTint)) {
        return ErrorCodeIllegalValue;
    }
    m_tintOverride = tint;
    m_tintOverrideSet = true;
    onWhiteBalanceChanged(false, true);
    return ErrorCodeSuccess;
}

int Quor3SDKImageCore::setColorTemperatureAndTint(double kelvin, double tint)
{
    if (m_monochrome) {
        return ErrorCodeIllegalCall;
    }
    // Both values are checked before either is stored, so a refusal leaves both overrides
    // unchanged.
    if (!inRange(kelvin, kMinColorTemperature, kMaxColorTemperature) || !inRange(tint, kMinTint, kMaxTint)) {
        return ErrorCodeIllegalValue;
    }
    m_colorTemperatureOverride = kelvin;
    m_colorTemperatureOverrideSet = true;
    m_tintOverride = tint;
    m_tintOverrideSet = true;
    onWhiteBalanceChanged(true, true);
    return ErrorCodeSuccess;
}

void Quor3SDKImageCore::do_setMulticamMode(uint8_t mode)
{
    // The mode is stored first, then the two nodes it affects are marked.
    m_multicamMode = mode;
    markNodeChanged(kQuor3SdkNodeCdlLut);
    markNodeChanged(kQuor3SdkNodeMasterLut);
}

void Quor3SDKImageCore::onMccChanged()
{
    // A change of the MCC alters only the master LUT node.
    markNodeChanged(kQuor3SdkNodeMasterLut);
}

double Quor3SDKImageCore::setLutIntensity(double intensity)
{
    // Returns whatever the colour LUTs return; handleParamChanged discards that result.
    requireColorLuts(kColorLutsFunctionMessage);
    return m_colorLuts->setLutIntensity(intensity);
}

void Quor3SDKImageCore::do_setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale)
{
    requireColorLuts(kColorLutsFunctionMessage);
    // The colour LUTs are required before the table is handed over, and normalisation is redone
    // before the master LUT node is marked.
    m_colorLuts->setLog2LogLut(meshSize, data, order, scale);
    updateNormalization();
    markNodeChanged(kQuor3SdkNodeMasterLut);
}

} // namespace camera_image_core
