/*
 * Camera-specific layer over Quor3ImageCore. It routes the four AFA scaler calculator sets
 * (horizontal and vertical node, each with luma and chroma) through afaSet, and hands out
 * noise-reduction settings, TBCC tables and scaler filter banks. Public getters run their work
 * inside executeGuarded, or runInlineGuard for getAfaScalerNodes, and return its int result.
 * Unless noUpdate is set, read-out getters also record what was handed out into the matching
 * pipeline node's fields. The configuration index tracked by handleConfigurationChanged selects
 * the TBCC tables, and TBCC changes are announced by marking node 22 changed.
 */
#include "quor3Camera/cicQuor3CameraImageCore.h"

#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuorTextureFile.h"
#include "quor/cicInlineGuard.h"
#include "quor/cicPipelineNode.h"

#include <cmath>
#include <span>

namespace camera_image_core {

namespace {

// Node ids passed to getNode and markNodeChanged; 32 and 33 are the only ids isAfaScalerNode
// accepts.
constexpr unsigned kTbccNode = 22;
constexpr unsigned kDenoiserNode = 21;
constexpr unsigned kWhiteBalanceNode = 2;
constexpr unsigned kAfaHorizontalNode = 32;
constexpr unsigned kAfaVerticalNode = 33;
// Category codes passed to getNode with the node id when looking up the pipeline node whose
// read-out fields are written.
constexpr int kSarn2Category = 0x121;
constexpr int kScalerCategory = 0x110;
constexpr int kTbccCategory = 0x125;
// For this camera type setTbccBlobSetAndNdFilterMap passes false as the handler's last argument;
// every other type passes true.
constexpr int kCameraTypeLenientTbcc = 11;
constexpr unsigned kTbccDesaturationParameter = 3101;

bool isAfaScalerNode(unsigned nodeId)
{
    return nodeId == kAfaHorizontalNode || nodeId == kAfaVerticalNode;
}

// A reference dynamic_cast throws std::bad_cast on a node of the wrong class instead of yielding
// null; getNode's result is dereferenced, so it must not be null.
template <typename Node>
Node& nodeAs(PipelineNodeBase* node)
{
    return dynamic_cast<Node&>(*node);
}

// The read-out fields of a scaler node after an integer bank was handed out.
void recordScalerReadOut(PipelineNodeScaler& node, const FilterT<int32_t>& bank, int coefficientBits, int phaseBits,
                         bool flag)
{
    // The bit widths recorded are the ones the caller asked for, not values read back from the
    // bank.
    node.used = 1;
    node.coefficientBits = coefficientBits;
    node.phaseBits = phaseBits;
    node.flag = flag ? 1 : 0;
    node.phaseCount = static_cast<int32_t>(bank.phases.size());
    // at(0) makes a bank with no coefficient rows throw std::out_of_range instead of reading past
    // the end.
    node.tapCount = static_cast<int32_t>(bank.coefficients.at(0).size());
}

// The caller's coefficients of a custom bank; a null pointer is refused unless nothing is to be read.
std::span<const double> coefficients(const double* values, size_t count)
{
    // The empty case is taken before the null check, so a null pointer is accepted whenever zero
    // values are due, e.g. with taps 0 or zero filters.
    if (count == 0) {
        return {};
    }
    if (values == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Missing coefficients of the custom filter bank!");
    }
    return {values, count};
}

} // namespace

Quor3CameraImageCore::Quor3CameraImageCore(int cameraType, int pipelineType, const Telu4Params& params)
    : Quor3ImageCore(cameraType, pipelineType, params)
{
    // Any failure in setup, including a missing Telu4 curve, is caught, logged and handed to
    // failConstruction.
    try {
        // The handler starts with the configuration count the base core set up;
        // handleUnitCalibrationChanged later passes that count again as the number of ND filters.
        m_tbccHandler.init(static_cast<unsigned>(cameraType), m_configurationCount);
        if (getTelu4() == nullptr) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No Telu4 curve for the false color zones!");
        }
        m_falseColor = std::make_unique<Quor3FalseColor>(getTelu4());
        // The same curve object serves all three channels; the composite takes the false-colour
        // LUT as its inner stage and this triple as its outer stage.
        m_falseColorTriple.setFunctions(&m_falseColorCurve, &m_falseColorCurve, &m_falseColorCurve);
        m_falseColorComposite.setOuter(&m_falseColorTriple);
        m_falseColorComposite.setInner(m_falseColor->getLut());
    } catch (...) {
        logError(CIC_LOCATION, "initialization of Quor3CameraImageCore failed");
        failConstruction();
    }
}

Quor3CameraImageCore::~Quor3CameraImageCore() = default;

void Quor3CameraImageCore::setExposureIndex(double exposureIndex)
{
    // The base runs first so the new exposure index is in place before the false-colour zones are
    // recomputed; the null check covers a core whose false-colour stage was never created.
    Quor3ImageCore::setExposureIndex(exposureIndex);
    if (m_falseColor) {
        m_falseColor->updateZones();
    }
}

void Quor3CameraImageCore::handleConfigurationChanged(unsigned configurationIndex)
{
    Quor3ImageCore::handleConfigurationChanged(configurationIndex);
    // The comparison must run before m_activeConfiguration is overwritten, since it compares the
    // new index with the old one; switching between two configurations that share a tableset marks
    // nothing.
    const bool changed =
        m_tbccHandler.usesDifferentTableset(static_cast<int>(configurationIndex), m_activeConfiguration);
    m_activeConfiguration = static_cast<int32_t>(configurationIndex);
    if (changed) {
        markNodeChanged(kTbccNode);
    }
}

void Quor3CameraImageCore::handleUnitCalibrationChanged()
{
    m_tbccHandler.setNumberOfNdFilters(m_configurationCount);
}

std::string Quor3CameraImageCore::do_getActiveFilterbankId(unsigned nodeId, ColorSpaceChannel channel,
                                                           FilterEffect effect) const
{
    // Only nodes 32 and 33 with luma or chroma are answered; any other pairing throws before
    // afaSet is reached.
    const bool known =
        isAfaScalerNode(nodeId) && (channel == ColorSpaceChannelLuma || channel == ColorSpaceChannelChroma);
    if (!known) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION,
                        "Filterbank ID is not supported for the given Node Id or Color Space!");
    }
    const aura_calc::AuraCalculatorAdaptiveSet& set = afaSet(nodeId, channel);
    switch (effect) {
    case FilterEffectTexture:
        return set.getTextureFilterbankId();
    case FilterEffectSmooth:
        return set.getSmoothFilterbankId();
    }
    // Reached for any FilterEffect other than texture or smooth.
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Filterbank ID is not supported for the given Filter Effect!");
}

void Quor3CameraImageCore::do_setActiveFilterbankIds(txq::QuorTextureFile& texture)
{
    // Each id is read once and given to both the horizontal and the vertical set of its channel,
    // so both scalers end up with identical ids.
    const std::string textureLuma = texture.getFilterbankIDTextureLumaString();
    const std::string smoothLuma = texture.getFilterbankIDSmoothLumaString();
    const std::string textureChroma = texture.getFilterbankIDTextureChromaString();
    const std::string smoothChroma = texture.getFilterbankIDSmoothChromaString();
    afaSet(kAfaHorizontalNode, ColorSpaceChannelLuma).setTextureFilterbankId(textureLuma);
    afaSet(kAfaVerticalNode, ColorSpaceChannelLuma).setTextureFilterbankId(textureLuma);
    afaSet(kAfaHorizontalNode, ColorSpaceChannelLuma).setSmoothFilterbankId(smoothLuma);
    afaSet(kAfaVerticalNode, ColorSpaceChannelLuma).setSmoothFilterbankId(smoothLuma);
    afaSet(kAfaHorizontalNode, ColorSpaceChannelChroma).setTextureFilterbankId(textureChroma);
    afaSet(kAfaVerticalNode, ColorSpaceChannelChroma).setTextureFilterbankId(textureChroma);
    afaSet(kAfaHorizontalNode, ColorSpaceChannelChroma).setSmoothFilterbankId(smoothChroma);
    afaSet(kAfaVerticalNode, ColorSpaceChannelChroma).setSmoothFilterbankId(smoothChroma);
}

void Quor3CameraImageCore::getDenoiserNode(unsigned nodeId, Sarn2& out)
{
    if (nodeId != kDenoiserNode) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown Denoiser node");
    }
    if (!m_sarn2) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No denoiser settings available!");
    }
    // The copy happens only after both checks pass, so a throw leaves the caller's Sarn2 as it
    // was.
    out = *m_sarn2;
}

void Quor3CameraImageCore::do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& texture,
                                            const FilterT<int32_t>*& smooth, int coefficientBits, int phaseBits,
                                            ColorSpaceChannel channel, bool& modeFlag)
{
    if (!isAfaScalerNode(nodeId)) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown AFA scaler node in do_getScalerNode");
    }
    // Other channels return without touching texture, smooth or modeFlag, so those keep whatever
    // values the caller put in.
    if (channel != ColorSpaceChannelLuma && channel != ColorSpaceChannelChroma) {
        return;
    }
    aura_calc::AuraCalculatorAdaptiveSet& set = afaSet(nodeId, channel);
    // The set builds or returns integer banks for the current m_sensorId at the requested
    // coefficient and phase precision.
    set.getFiltersInt(texture, smooth, m_sensorId, static_cast<uint32_t>(coefficientBits),
                      static_cast<uint32_t>(phaseBits));
    modeFlag = set.getModeFlag() != 0;
}

void Quor3CameraImageCore::do_getScalerNode(unsigned nodeId, const FilterT<double>*& texture,
                                            const FilterT<double>*& smooth, ColorSpaceChannel channel)
{
    if (!isAfaScalerNode(nodeId)) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown AFA scaler node in do_getScalerNode");
    }
    if (channel != ColorSpaceChannelLuma && channel != ColorSpaceChannelChroma) {
        return;
    }
    afaSet(nodeId, channel).getFilters(texture, smooth, m_sensorId);
}

void Quor3CameraImageCore::updateScalerCalculators()
{
    // Sets are configured in the order horizontal luma, horizontal chroma, vertical luma, vertical
    // chroma; a set not yet created makes afaSet throw and leaves the later sets unchanged.
    for (const auto& [nodeId, channel] :
         {std::pair{kAfaHorizontalNode, ColorSpaceChannelLuma}, std::pair{kAfaHorizontalNode, ColorSpaceChannelChroma},
          std::pair{kAfaVerticalNode, ColorSpaceChannelLuma}, std::pair{kAfaVerticalNode, ColorSpaceChannelChroma}}) {
        aura_calc::AuraCalculatorAdaptiveSet& set = afaSet(nodeId, channel);
        set.setInputScaleFactor(1);
        set.setOutputScaleFactor(1);
        // Nine taps, at most 32 phases, unit scale factors, mid sharpening and detail, no texture
        // strength and full smoothing, the same for all four sets.
        set.setNumberOfTaps(9);
        set.setMaxPhaseNumber(32);
        set.setTextureSharpening(0.5);
        set.setSmoothSharpening(0.5);
        set.setTextureDetail(0.5);
        set.setSmoothDetail(0.5);
        set.setTextureStrength(0.0);
        set.setSmoothingStrength(1.0);
    }
}

int Quor3CameraImageCore::getSarn2(unsigned nodeId, Sarn2& out, bool noUpdate)
{
    return executeGuarded([&] {
        // The node lookup comes before the copy, so a wrong id or category fails first; with
        // noUpdate the settings are still copied into out but the node fields stay unchanged.
        auto& node = nodeAs<PipelineNodeSarn2>(getNode(nodeId, kSarn2Category));
        getDenoiserNode(nodeId, out);
        if (noUpdate) {
            return;
        }
        node.used = 1;
        int32_t bitDepth = 0;
        // Each getter reports through its return code; anything but success becomes a CicSignal
        // carrying that same code.
        if (const int result = out.getWeightBits(bitDepth); result != ErrorCodeSuccess) {
            throw CicSignal(result, CIC_LOCATION, "Error in getting the bit depth.");
        }
        node.bitDepth = bitDepth;
        int32_t presetStrength = 0;
        if (const int result = out.getPresetStrength(presetStrength); result != ErrorCodeSuccess) {
            throw CicSignal(result, CIC_LOCATION, "Error in getting the preset strength.");
        }
        node.presetStrength = presetStrength;
    });
}

int Quor3CameraImageCore::getScalerNode(unsigned nodeId, const FilterT<double>*& texture,
                                        const FilterT<double>*& smooth, ColorSpaceChannel channel)
{
    return executeGuarded([&] {
        if (!isAfaScalerNode(nodeId)) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown AFA scaler node");
        }
        do_getScalerNode(nodeId, texture, smooth, channel);
    });
}

int Quor3CameraImageCore::getScalerNode(unsigned nodeId, const FilterT<double>*& bank)
{
    return executeGuarded([&] { do_getScalerNode(nodeId, bank); });
}

int Quor3CameraImageCore::getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits,
                                        int phaseBits, bool noUpdate)
{
    return executeGuarded([&] {
        // The derived core's single-bank do_getScalerNode fills bank and flag; a null bank is an
        // error only when updating, because recordScalerReadOut dereferences it.
        auto& node = nodeAs<PipelineNodeScalerLIFA>(getNode(nodeId, kScalerCategory));
        bool flag = false;
        do_getScalerNode(nodeId, bank, coefficientBits, phaseBits, flag);
        if (!noUpdate) {
            if (bank == nullptr) {
                throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No filter bank for the scaler node!");
            }
            recordScalerReadOut(node, *bank, coefficientBits, phaseBits, flag);
        }
    });
}

void Quor3CameraImageCore::readAfaScalerNode(unsigned nodeId, ColorSpaceChannel channel,
                                             const FilterT<int32_t>*& texture, const FilterT<int32_t>*& smooth,
                                             int coefficientBits, int phaseBits, bool noUpdate)
{
    auto& node = nodeAs<PipelineNodeScalerAFA>(getNode(nodeId, kScalerCategory));
    if (!isAfaScalerNode(nodeId)) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown AFA scaler node");
    }
    bool flag = false;
    do_getScalerNode(nodeId, texture, smooth, coefficientBits, phaseBits, channel, flag);
    // Only the texture bank is checked and recorded: its phase and tap counts go into the node,
    // while the smooth bank is handed out unrecorded.
    if (!noUpdate) {
        if (texture == nullptr) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No filter bank for the scaler node!");
        }
        recordScalerReadOut(node, *texture, coefficientBits, phaseBits, flag);
    }
}

int Quor3CameraImageCore::getAfaScalerNodes(unsigned nodeId, AfaScalerBanks& out, int coefficientBits, int phaseBits,
                                            bool noUpdate)
{
    // Both channels record into the same node, so when both succeed without noUpdate the node's
    // fields end up describing the chroma texture bank.
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        readAfaScalerNode(nodeId, ColorSpaceChannelLuma, out.lumaTexture, out.lumaSmooth, coefficientBits, phaseBits,
                          noUpdate);
        readAfaScalerNode(nodeId, ColorSpaceChannelChroma, out.chromaTexture, out.chromaSmooth, coefficientBits,
                          phaseBits, noUpdate);
        return ErrorCodeSuccess;
    });
}

int Quor3CameraImageCore::setCustomFilterBank(ColorSpaceChannel channel, int textureFilters, int smoothFilters,
                                              int taps, const double* textureSharpness0,
                                              const double* textureSharpness1, const double* smoothSharpness0,
                                              const double* smoothSharpness1, const double* textureFrequencies,
                                              const double* smoothFrequencies)
{
    return executeGuarded([&] {
        if (channel != ColorSpaceChannelLuma && channel != ColorSpaceChannelChroma) {
            m_sensorId = SensorIdCustom;
            return;
        }
        // Negative sizes are refused before the conversion to size_t below, where they would wrap
        // to huge counts.
        if (textureFilters < 0 || smoothFilters < 0 || taps < 0) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal size of custom filter bank!");
        }
        const auto filters = [](int count) { return static_cast<size_t>(count); };
        // Sharpness arrays hold filters × taps values and frequency arrays one value per filter;
        // e.g. 4 texture filters of 9 taps need 36 values in each texture sharpness array and 4
        // texture frequencies.
        const auto values = [&](int count) { return static_cast<size_t>(count) * static_cast<size_t>(taps); };
        const std::span<const double> texture0 = coefficients(textureSharpness0, values(textureFilters));
        const std::span<const double> texture1 = coefficients(textureSharpness1, values(textureFilters));
        const std::span<const double> textureOmega = coefficients(textureFrequencies, filters(textureFilters));
        const std::span<const double> smooth0 = coefficients(smoothSharpness0, values(smoothFilters));
        const std::span<const double> smooth1 = coefficients(smoothSharpness1, values(smoothFilters));
        const std::span<const double> smoothOmega = coefficients(smoothFrequencies, filters(smoothFilters));
        // Both scalers of the channel get the same banks; m_sensorId switches to custom only after
        // both are set, so a throw partway keeps the old id even though the horizontal set may
        // already hold the new banks.
        for (const unsigned nodeId : {kAfaHorizontalNode, kAfaVerticalNode}) {
            aura_calc::AuraCalculatorAdaptiveSet& set = afaSet(nodeId, channel);
            set.setCustomFilterBankTexture(static_cast<uint32_t>(textureFilters), static_cast<uint32_t>(taps), texture0,
                                           texture1, textureOmega);
            set.setCustomFilterBankSmooth(static_cast<uint32_t>(smoothFilters), static_cast<uint32_t>(taps), smooth0,
                                          smooth1, smoothOmega);
        }
        m_sensorId = SensorIdCustom;
    });
}

int Quor3CameraImageCore::setTbccBlobSetAndNdFilterMap(const TbccBlobSetAndNdFilterMap& set)
{
    return executeGuarded([&] {
        if (m_monochrome) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                            "Camera is in monochrome mode, nut supporting loading TBCC tablesets");
        }
        // Node 22 is marked changed only after the handler accepted the tableset, since a throw
        // skips the mark.
        m_tbccHandler.setBlobSetAndNdFilterMap(set, m_configurationCount, m_cameraType != kCameraTypeLenientTbcc);
        markNodeChanged(kTbccNode);
    });
}

int Quor3CameraImageCore::getTbcc(unsigned nodeId, std::vector<std::vector<float>>& first,
                                  std::vector<std::vector<float>>& second, LumaCorrectionCoefficientsSw& luma)
{
    return executeGuarded([&] {
        if (nodeId != kTbccNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        // White balance is brought up to date first because the tables are chosen for the colour
        // temperature it yields.
        updateWhiteBalance();
        m_tbccHandler.getTbccTablesSw(m_activeConfiguration, first, second, luma, getColorTemperature());
    });
}

int Quor3CameraImageCore::getTbcc(unsigned nodeId, int (&first)[4096], int (&second)[4096], int& desaturation,
                                  LumaCorrectionCoefficientsHw& luma, int tableScale, int lumaScale, int lumaBits,
                                  bool noUpdate)
{
    return executeGuarded([&] {
        if (!noUpdate) {
            auto& node = nodeAs<PipelineNodeTbcc>(getNode(nodeId, kTbccCategory));
            node.used = 1;
            node.tableScale = tableScale;
            node.lumaScale = lumaScale;
            node.lumaBits = lumaBits;
        }
        if (nodeId != kTbccNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
        }
        updateWhiteBalance();
        m_tbccHandler.getTbccTablesHw(m_activeConfiguration, tableScale, static_cast<float>(lumaScale), lumaBits, first,
                                      second, luma, getColorTemperature());
        // std::trunc drops the fraction toward zero, e.g. 2.7 gives 2 and -2.7 gives -2.
        desaturation = static_cast<int>(std::trunc(findParameter(kTbccDesaturationParameter).value));
    });
}

int Quor3CameraImageCore::setMonitorColorSpace(unsigned monitorId, ColorSpace colorSpace)
{
    // The enum is first turned into a colour-space object by getColorSpace, then handled exactly
    // as in the pointer form.
    return executeGuarded([&] { do_setMonitorColorSpace(monitorId, getColorSpace(colorSpace)); });
}

int Quor3CameraImageCore::setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace)
{
    return executeGuarded([&] { do_setMonitorColorSpace(monitorId, colorSpace); });
}

int Quor3CameraImageCore::getDefaultCalibration(unsigned monitorId, const DisplayCalibration** out)
{
    return executeGuarded([&] { do_getDefaultCalibration(monitorId, out); });
}

int Quor3CameraImageCore::setFalseColorZones(const Quor3FalseColor::FalseColorZone* zones, int count)
{
    return executeGuarded([&] {
        if (!m_falseColor) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No false color stage available!");
        }
        // The derived core is notified only after setZones returned; a throw from it skips
        // onFalseColorZonesChanged.
        m_falseColor->setZones(zones, count);
        onFalseColorZonesChanged();
    });
}

void Quor3CameraImageCore::setMonochromeMode()
{
    m_monochrome = true;
    // Parameters 2001 to 2005 are pinned: value, default, min and max become equal and the
    // parameter read-only, so later writes cannot move them; every other id takes the continue in
    // the default branch.
    for (const std::shared_ptr<PipelineParameter>& parameter : m_parameters) {
        double fixedValue = 0.0;
        switch (parameter->id) {
        case 2004:
        case 2005:
            fixedValue = 1.0;
            break;
        case 2001:
        case 2002:
            fixedValue = 5000.0;
            break;
        case 2003:
            fixedValue = 0.0;
            break;
        default:
            continue;
        }
        parameter->value = fixedValue;
        parameter->defaultValue = fixedValue;
        parameter->min = fixedValue;
        parameter->max = fixedValue;
        parameter->readOnly = true;
    }
    // The handler's tablesets are dropped and nodes 2 and 22 are marked changed so both pick up
    // the fixed values.
    m_tbccHandler.reset();
    markNodeChanged(kWhiteBalanceNode);
    markNodeChanged(kTbccNode);
}

void Quor3CameraImageCore::applySarn2Preset()
{
    // Without noise-reduction settings no parameter is written.
    if (!m_sarn2) {
        return;
    }
    // Every getter writes through its argument and reports success.
    const auto store = [this](unsigned id, auto getter) {
        double value = 0.0;
        ((*m_sarn2).*getter)(value);
        findParameter(id).value = value;
    };
    store(1202, &SarnBase::getKGainRed);
    store(1203, &SarnBase::getKGainGreen);
    store(1204, &SarnBase::getKGainBlue);
    store(1207, &SarnBase::getGhostPercentageLuminance);
    store(1208, &Sarn2::getGhostPercentageColorRedBlue);
    store(1209, &Sarn2::getGhostPercentageColorGreen);
    store(1205, &Sarn2::getWeightSpatialNeighbors);
    store(1206, &SarnBase::getWeightLastValue);
}

std::vector<double> Quor3CameraImageCore::computeIdealNoiseLut(const std::vector<double>& lut,
                                                               const IdealNoiseLutParams* sets, unsigned count)
{
    // Forwards to the namespace-level function of the same name; the explicit qualification keeps
    // the call from resolving to this static member.
    return camera_image_core::computeIdealNoiseLut(lut, sets, count);
}

aura_calc::AuraCalculatorAdaptiveSet& Quor3CameraImageCore::afaSet(unsigned nodeId, ColorSpaceChannel channel) const
{
    const bool horizontal = nodeId == kAfaHorizontalNode;
    const bool luma = channel == ColorSpaceChannelLuma;
    // E.g. node 33 with chroma resolves to m_afaVerticalChroma; an empty pointer throws here, so
    // callers never dereference a missing set.
    const std::shared_ptr<aura_calc::AuraCalculatorAdaptiveSet>& set =
        horizontal ? (luma ? m_afaHorizontalLuma : m_afaHorizontalChroma)
                   : (luma ? m_afaVerticalLuma : m_afaVerticalChroma);
    if (!set) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "AFA scaler calculators are not available!");
    }
    return *set;
}

} // namespace camera_image_core
