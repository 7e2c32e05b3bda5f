#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerCoreRatio.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "auraCalc/cicAuraFilterT.h"
#include "cicFilterSelection.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace QuorImageSdkTransforms::Common::AfaScaler {

using namespace QuorImageSdk::Metadata;
using camera_image_core::FilterT;
using QuorImageSdk::Result;
using QuorImageSdk::Types::Rational;

namespace {

// Image-core nodes and parameters of the scalers.
constexpr unsigned kNodeDownScaler = 6;
constexpr unsigned kNodeRgbToYcbcr = 26;
constexpr unsigned kNodeAfaHorizontal = 32;
constexpr unsigned kNodeAfaVertical = 33;
constexpr unsigned kNodeYcbcrToRgb = 34;
constexpr unsigned kNodeLumaRenoise = 28;
constexpr unsigned kNodeRenoisePatch = 29;
constexpr unsigned kNodeScalerNoiseSigma = 31;
constexpr unsigned kNodeLifaHorizontal = 39;
constexpr unsigned kNodeLifaVertical = 40;
constexpr unsigned kParamRescalerSharpening = 7002;
constexpr unsigned kParamRescalerDetail = 7003;
constexpr unsigned kParamRescalerMaxPhaseNumber = 7011;
constexpr unsigned kParamLifaNumberOfTaps = 8005;
constexpr unsigned kParamLifaMaxPhaseNumber = 8006;
constexpr unsigned kParamNoiseLevelLuma = 8101;
constexpr unsigned kParamAfaNumberOfTaps = 9003;
constexpr unsigned kParamAfaMaxPhaseNumber = 9004;

// The pairs of core parameters that take a scaler's input and output terms.
struct ScalerTermParameters {
    unsigned inId;
    std::string_view inName;
    unsigned outId;
    std::string_view outName;
};
constexpr ScalerTermParameters kRescalerTerms{7004, "quor2SDKRescalerIn", 7005, "quor2SDKRescalerOut"};
constexpr ScalerTermParameters kLifaHorizontalTerms{8008, "quor3SDKLifaMainScalerSecondStageInHorizontal", 8009,
                                                    "quor3SDKLifaMainScalerSecondStageOutHorizontal"};
constexpr ScalerTermParameters kLifaVerticalTerms{8010, "quor3SDKLifaMainScalerSecondStageInVertical", 8011,
                                                  "quor3SDKLifaMainScalerSecondStageOutVertical"};
constexpr ScalerTermParameters kAfaHorizontalTerms{9001, "quor3SDKAfaScalerInHorizontal", 9002,
                                                   "quor3SDKAfaScalerOutHorizontal"};
constexpr ScalerTermParameters kAfaVerticalTerms{9021, "quor3SDKAfaScalerInVertical", 9022,
                                                 "quor3SDKAfaScalerOutVertical"};

// The camera type of the stand-alone third-generation core that supplies the YCbCr matrices for
// material of the earlier generations.
constexpr int kMatrixCoreCameraType = 10;

// The renoise tables: entries per channel of the noise tables (16-bit code values) and of the patch.
constexpr size_t kNoiseLutEntries = 65536;
constexpr int kNoiseLutBits = 16;
constexpr size_t kRenoisePatchEntries = 1024;

// A ratio above this is split into a first stage of ratio 2 and a second stage for the rest.
constexpr float kStageSplitRatio = 2.0f;

AfaScaler_data initialStageRecord()
{
    AfaScaler_data record{};
    record.ratioX = 1.0f;
    record.ratioY = 1.0f;
    record.maxCodeValue = -1.0f;
    return record;
}

// A property that is optional as a whole but must have the right type when it is there.
template <typename T>
bool readOptional(const IMetaElement& element, const char* key, T& out)
{
    if (!element.getProperty(key)) {
        return false;
    }
    out = element.getRequiredPropertyAs<T>(key);
    return true;
}

void setCoreParam(camera_image_core::CameraImageCore& core, unsigned id, double value, std::string_view label)
{
    checkCoreResult(core.setParam(id, value), label);
}

// The largest value that both parameters of the pair take, as a whole number.
int32_t largestScalerTerm(const camera_image_core::CameraImageCore& core, const ScalerTermParameters& parameters)
{
    double largest = std::numeric_limits<int32_t>::max();
    for (const auto& [id, name] :
         {std::pair{parameters.inId, parameters.inName}, std::pair{parameters.outId, parameters.outName}}) {
        double min = 0.0;
        double max = 0.0;
        checkCoreResult(core.getParamRange(static_cast<int>(id), min, max), "getParamRange " + std::string(name));
        largest = std::min(largest, std::floor(max));
    }
    // A range below 1 leaves the core to refuse the terms it is given.
    return static_cast<int32_t>(std::max(largest, 1.0));
}

// Hands a stage's ratio of input to output samples to a scaler of the core: its reduced terms, or
// the nearest ratio whose terms the parameters take (fitScalerTerms).
void setScalerRatio(camera_image_core::CameraImageCore& core, const ScalerTermParameters& parameters,
                    const Rational& ratio)
{
    const ScalerTerms terms = fitScalerTerms(ratio, largestScalerTerm(core, parameters));
    setCoreParam(core, parameters.inId, terms.in, "setParam " + std::string(parameters.inName));
    setCoreParam(core, parameters.outId, terms.out, "setParam " + std::string(parameters.outName));
}

// A bank handed out by a core, flattened at once: the core owns it and may replace it on the next
// call. A missing bank counts as an empty one.
std::vector<float> flattenCoreBank(const FilterT<double>* bank)
{
    static const std::vector<std::vector<double>> kNoBank;
    return flattenFilterBank(bank ? bank->coefficients : kNoBank);
}

FilterBankSet fourCopies(const std::vector<float>& bank)
{
    return {bank, bank, bank, bank};
}

struct StageRatios {
    Rational first;
    Rational second;
};

bool needsTwoStages(const Rational& ratio)
{
    return ratio.toFloat() > kStageSplitRatio;
}

// One axis's ratio in each stage. With one stage the first takes it all. With two, a ratio above
// the split goes as 2 and the rest; a growing axis (ratio below 1) is scaled in the second stage
// alone, the one that ends at the output size, so that the intermediate image is no larger than
// the input along it; any other ratio is done in the first stage, where it shrinks or keeps the
// intermediate image.
StageRatios splitRatio(const Rational& ratio, bool twoStage)
{
    const Rational one(1, 1);
    if (!twoStage) {
        return {ratio, one};
    }
    if (needsTwoStages(ratio)) {
        const Rational split(2, 1);
        return {split, ratio / split};
    }
    if (ratio < one) {
        return {one, ratio};
    }
    return {ratio, one};
}

// The input position of output sample 0 of a stage with ratio r: the centre of its first r inputs.
Rational centreOffset(const Rational& ratio)
{
    return (ratio - Rational(1, 1)) / Rational(2, 1);
}

// The Y, Cb and Cr tables of a noise node of the core.
struct NoiseLuts {
    std::vector<double> y = std::vector<double>(kNoiseLutEntries, 0.0);
    std::vector<double> cb = std::vector<double>(kNoiseLutEntries, 0.0);
    std::vector<double> cr = std::vector<double>(kNoiseLutEntries, 0.0);
};

NoiseLuts readNoiseLuts(camera_image_core::Quor3SDKImageCore& core, unsigned node, std::string_view label)
{
    NoiseLuts luts;
    checkCoreResult(core.getYcbCrNoiseLutNode(node, kNoiseLutBits, luts.y.data(), luts.cb.data(), luts.cr.data()),
                    label);
    return luts;
}

std::string sizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Whether a display window along one axis can be scaled: it starts inside the stored picture and
// reaches past the far edge no farther than the kernels' mirror at that edge brings it back (its
// last sample at most 2 x stored - 2, the mirror of the first). A debayer's overscan cut can
// leave the window a few samples past that edge; beyond the mirror the kernels read zeros, and a
// window that starts outside would be made of mirrored samples only. In 64 bits, so that no sum
// wraps.
bool scalableSpan(int64_t offset, int64_t size, int64_t stored)
{
    return offset >= 0 && offset < stored && offset + size <= 2 * stored - 1;
}

// The display window the first stage takes its phase origin from, and the renoise origin (the
// display offsets less the optional crop offsets); ResultCodeInvalidState when the window lies
// outside the stored picture or the origin does not fit the stage record's 32 bits.
void checkDisplayWindow(const IMetaElement& descriptor)
{
    const int64_t storedWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth());
    const int64_t storedHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight());
    const int64_t x = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset());
    const int64_t y = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset());
    const int64_t width = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth());
    const int64_t height = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight());
    if (!scalableSpan(x, width, storedWidth) || !scalableSpan(y, height, storedHeight)) {
        const std::string message = "AfaScaler: the display window of " + sizeText(width, height) + " at (" +
                                    std::to_string(x) + ", " + std::to_string(y) +
                                    ") lies outside the stored picture of " + sizeText(storedWidth, storedHeight) + ".";
        throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
    int32_t cropOffsetX = 0;
    int32_t cropOffsetY = 0;
    readOptional(descriptor, metaKeyCropOffsetX(), cropOffsetX);
    readOptional(descriptor, metaKeyCropOffsetY(), cropOffsetY);
    const int64_t originX = x - cropOffsetX;
    const int64_t originY = y - cropOffsetY;
    const auto fits = [](int64_t value) {
        return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
    };
    if (!fits(originX) || !fits(originY)) {
        const std::string message = "AfaScaler: the renoise origin (" + std::to_string(originX) + ", " +
                                    std::to_string(originY) +
                                    "), the display offsets less the crop offsets, does not fit in 32 bits.";
        throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
}

} // namespace

AfaScalerConfig::AfaScalerConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
    , m_first(initialStageRecord())
    , m_second(initialStageRecord())
{
    const IMetaElement* params = getParameters();
    if (!params) {
        throw Result(QuorImageSdk::ResultCodeUnknownError, "Parameters must be set for AfaScalerConfig.");
    }
    const IMetaElement& descriptor = requireMetadata(TransformKind::AfaScaler);

    m_gen3 =
        descriptor.getRequiredPropertyAs<std::string>(metaKeyImageProcessingModel()) == metaValueImageProcessingGen3();
    m_sensorId = 2 + (m_gen3 ? 1 : 0);
    m_clipStartFrameNumber = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyClipStartFrameNumber());

    const IMetaElement* colorSpace = descriptor.getSubElement(metaTagColorSpace(), 0);
    if (!colorSpace) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     "Invalid input for AfaScaler. Picture descriptor does not contain color space.");
    }
    const auto transferCurve = colorSpace->getRequiredPropertyAs<std::string>(metaKeyTransferCurve());
    if (transferCurve == metaValueTransferCurveTelu3()) {
        m_maxCodeValue = 65535.0f;
    } else if (transferCurve == metaValueTransferCurveTelu4()) {
        m_maxCodeValue = 75365.25f;
    } else {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     "Invalid input for AfaScaler. Must be telu3 or telu4 data.");
    }

    m_monochrome =
        descriptor.getRequiredPropertyAs<std::string>(metaKeyPixelFormat()) == metaValuePixelFormatMonochromeFloat();

    if (!readOptional(*params, afaScalerKeyOutputDisplayWidth(), m_outputWidth)) {
        m_outputWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth());
    }
    if (!readOptional(*params, afaScalerKeyOutputDisplayHeight(), m_outputHeight)) {
        m_outputHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight());
    }
    if (m_outputWidth < 1 || m_outputHeight < 1) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "Scaler: Output dimensions must be >0");
    }
    checkDisplayWindow(descriptor);
    readOptional(*params, afaScalerKeyApplyVFlip(), m_applyVFlip);
    readOptional(*params, afaScalerKeyApplyHFlop(), m_applyHFlop);
    readOptional(*params, afaScalerKeyDisableTexture(), m_disableTexture);

    if (forRendering) {
        initImageCore();
        computeStages();
        fetchConversionMatrices();
    }
}

AfaScalerConfig::~AfaScalerConfig() = default;

AfaScalerConfig::MetaElementPtr AfaScalerConfig::makeOutputDescriptor() const
{
    MetaElementPtr output = getMetadata()->clone(nullptr);
    output->setPropertyAs(metaKeyStoredWidth(), m_outputWidth);
    output->setPropertyAs(metaKeyStoredHeight(), m_outputHeight);
    output->setPropertyAs(metaKeySampledXOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledYOffset(), int32_t{0});
    output->setPropertyAs(metaKeySampledWidth(), m_outputWidth);
    output->setPropertyAs(metaKeySampledHeight(), m_outputHeight);
    output->setPropertyAs(metaKeyDisplayXOffset(), int32_t{0});
    output->setPropertyAs(metaKeyDisplayYOffset(), int32_t{0});
    output->setPropertyAs(metaKeyDisplayWidth(), m_outputWidth);
    output->setPropertyAs(metaKeyDisplayHeight(), m_outputHeight);

    if (IMetaElement* texture = output->getSubElement(metaTagTextureGen1(), 0)) {
        const IMetaElement& params = *getParameters();
        float value = 0.0f;
        if (readOptional(params, afaScalerKeySharpnessOverride(), value)) {
            texture->setPropertyAs(metaKeyImageSharpness(), value);
        }
        if (readOptional(params, afaScalerKeyDetailOverride(), value)) {
            texture->setPropertyAs(metaKeyImageDetail(), value);
        }
    }
    // The scaler writes the picture the right way round.
    if (m_applyVFlip) {
        output->setPropertyAs(metaKeyFlip(), uint8_t{0});
    }
    if (m_applyHFlop) {
        output->setPropertyAs(metaKeyFlop(), uint8_t{0});
    }
    return output;
}

void AfaScalerConfig::initImageCore()
{
    const MetaElementPtr descriptor = makeOutputDescriptor();
    m_mainCic.init(*descriptor, false);
    switch (m_mainCic.getGeneration()) {
    case 0: {
        m_mainCic.getQuor2SdkImageCore()->setSensorId(static_cast<uint32_t>(m_sensorId));
        m_secondCic.init(*descriptor, false);
        m_secondCic.getQuor2SdkImageCore()->setSensorId(static_cast<uint32_t>(m_sensorId));
        camera_image_core::CameraImageCore& second = *m_secondCic.getCameraImageCore();
        setCoreParam(second, kParamRescalerSharpening, 0.0, "setParam quor2SDKRescalerSharpening");
        setCoreParam(second, kParamRescalerDetail, 0.5, "setParam quor2SDKRescalerDetail");
        setCoreParam(second, kParamRescalerMaxPhaseNumber, 32.0, "setParam quor2SDKRescalerMaxPhaseNumber");
        break;
    }
    case 1: {
        camera_image_core::Quor3SDKImageCore& core = *m_mainCic.getQuor3SdkImageCore();
        checkCoreResult(core.setSensorId(static_cast<camera_image_core::SensorID>(m_sensorId)), "setSensorId");
        setCoreParam(core, kParamAfaNumberOfTaps, 9.0, "setParam quor3SDKAfaScalerNumberOfTaps");
        setCoreParam(core, kParamAfaMaxPhaseNumber, 32.0, "setParam quor3SDKAfaScalerMaxPhaseNumber");
        setCoreParam(core, kParamLifaNumberOfTaps, 9.0, "setParam quor3SDKLifaMainScalerSecondStageNumberOfTaps");
        setCoreParam(core, kParamLifaMaxPhaseNumber, 32.0, "setParam quor3SDKLifaMainScalerSecondStageMaxPhaseNumber");
        break;
    }
    default:
        throw Result(QuorImageSdk::ResultCodeUnknownError, "initImageCore: invalid CIC instance");
    }
}

void AfaScalerConfig::computeStages()
{
    const IMetaElement& descriptor = *getMetadata();
    m_first.inputWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth());
    m_first.inputHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight());
    const auto displayWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth());
    const auto displayHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight());
    const auto displayXOffset = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset());
    const auto displayYOffset = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset());
    m_first.windowWidth = displayWidth;
    m_first.windowHeight = displayHeight;
    int32_t cropOffsetX = 0;
    int32_t cropOffsetY = 0;
    readOptional(descriptor, metaKeyCropOffsetX(), cropOffsetX);
    readOptional(descriptor, metaKeyCropOffsetY(), cropOffsetY);

    if (m_mainCic.getGeneration() == 1) {
        double noiseLevel = 0.0;
        checkCoreResult(m_mainCic.getCameraImageCore()->getParam(kParamNoiseLevelLuma, noiseLevel),
                        "cic get noiseLevelLuma");
        m_first.renoiseLevel = m_disableTexture ? 0.0f : static_cast<float>(noiseLevel);
    }
    m_first.outputWidth = m_outputWidth;
    m_first.outputHeight = m_outputHeight;
    m_first.flipVertical = m_applyVFlip ? 1 : 0;
    m_first.flopHorizontal = m_applyHFlop ? 1 : 0;

    const Rational ratioX(displayWidth, m_outputWidth);
    const Rational ratioY(displayHeight, m_outputHeight);
    m_twoStage = needsTwoStages(ratioX) || needsTwoStages(ratioY);
    const StageRatios x = splitRatio(ratioX, m_twoStage);
    m_horizontalFirst = fetchScalerFilters(x.first, false, false);
    m_horizontalSecond = fetchScalerFilters(x.second, false, true);
    const StageRatios y = splitRatio(ratioY, m_twoStage);
    m_verticalFirst = fetchScalerFilters(y.first, true, false);
    m_verticalSecond = fetchScalerFilters(y.second, true, true);

    m_first.adaptive = m_sensorId != 2 ? 1 : 0;
    m_first.maxCodeValue = m_maxCodeValue;
    m_first.ratioX = x.first.toFloat();
    m_first.ratioY = y.first.toFloat();
    // The kernels place output column and row 0 at the phase origin, counted from the input's
    // first sample: it is the display offset, before the crop is taken off, plus the centre of
    // the first output sample. Not wrapped: any wrap would move the picture by what it removes.
    m_first.phaseX = (Rational(displayXOffset, 1) + centreOffset(x.first)).toFloat();
    m_first.phaseY = (Rational(displayYOffset, 1) + centreOffset(y.first)).toFloat();
    // The configuration checked that both differences fit.
    m_first.windowX = static_cast<int32_t>(int64_t{displayXOffset} - cropOffsetX);
    m_first.windowY = static_cast<int32_t>(int64_t{displayYOffset} - cropOffsetY);
    m_first.toYcbcr = m_first.adaptive;

    if (!m_twoStage) {
        m_first.toRgb = m_first.adaptive;
        return;
    }
    m_first.toRgb = 0;
    m_second = m_first;
    m_second.ratioX = x.second.toFloat();
    m_second.ratioY = y.second.toFloat();
    m_second.phaseX = centreOffset(x.second).toFloat();
    m_second.phaseY = centreOffset(y.second).toFloat();
    const int32_t intermediateWidth = (Rational(displayWidth, 1) / x.first).toInt();
    const int32_t intermediateHeight = (Rational(displayHeight, 1) / y.first).toInt();
    m_second.inputWidth = intermediateWidth;
    m_second.windowWidth = intermediateWidth;
    m_second.inputHeight = intermediateHeight;
    m_second.windowHeight = intermediateHeight;
    m_second.windowX = 0;
    m_second.windowY = 0;
    m_second.outputWidth = m_outputWidth;
    m_second.outputHeight = m_outputHeight;
    m_second.adaptive = 0;
    m_second.renoiseLevel = 0.0f;
    m_second.reservedAfterRenoise[0] = 0;
    m_second.reservedAfterRenoise[1] = 0;
    m_second.toYcbcr = 0;
    m_second.toRgb = m_first.toYcbcr;
    // Only the final image is written flipped.
    m_first.outputWidth = intermediateWidth;
    m_first.outputHeight = intermediateHeight;
    m_first.flipVertical = 0;
    m_first.flopHorizontal = 0;
}

FilterBankSet AfaScalerConfig::fetchScalerFilters(const Rational& ratio, bool vertical, bool secondStage)
{
    if (m_mainCic.getGeneration() == 1) {
        if (!secondStage && !m_disableTexture) {
            return fetchAfaFilters(ratio, vertical);
        }
        return fetchLifaFilters(ratio, vertical);
    }
    return fetchDownScalerFilters(ratio, secondStage);
}

FilterBankSet AfaScalerConfig::fetchAfaFilters(const Rational& ratio, bool vertical)
{
    camera_image_core::Quor3SDKImageCore& core = *m_mainCic.getQuor3SdkImageCore();
    setScalerRatio(core, vertical ? kAfaVerticalTerms : kAfaHorizontalTerms, ratio);
    const unsigned node = vertical ? kNodeAfaVertical : kNodeAfaHorizontal;
    FilterBankSet banks;
    const FilterT<double>* texture = nullptr;
    const FilterT<double>* smooth = nullptr;
    checkCoreResult(core.getScalerNode(node, texture, smooth, camera_image_core::ColorSpaceChannelLuma),
                    vertical ? "get luma channel filters vertical" : "get luma channel filters horizontal");
    banks[0] = flattenCoreBank(texture);
    banks[1] = flattenCoreBank(smooth);
    texture = nullptr;
    smooth = nullptr;
    checkCoreResult(core.getScalerNode(node, texture, smooth, camera_image_core::ColorSpaceChannelChroma),
                    vertical ? "get color channel filters vertical" : "get color channel filters horizontal");
    banks[2] = flattenCoreBank(texture);
    banks[3] = flattenCoreBank(smooth);
    return banks;
}

FilterBankSet AfaScalerConfig::fetchLifaFilters(const Rational& ratio, bool vertical)
{
    camera_image_core::Quor3SDKImageCore& core = *m_mainCic.getQuor3SdkImageCore();
    setScalerRatio(core, vertical ? kLifaVerticalTerms : kLifaHorizontalTerms, ratio);
    const FilterT<double>* bank = nullptr;
    if (vertical) {
        checkCoreResult(core.getScalerNode(kNodeLifaVertical, bank),
                        "getScalerNode quor3SDKLifaMainScalerSecondStageVertical");
    } else {
        checkCoreResult(core.getScalerNode(kNodeLifaHorizontal, bank),
                        "getScalerNode quor3SDKLifaMainScalerSecondStageHorizontal");
    }
    return fourCopies(flattenCoreBank(bank));
}

FilterBankSet AfaScalerConfig::fetchDownScalerFilters(const Rational& ratio, bool secondStage)
{
    if (secondStage && ratio == Rational(1, 1)) {
        return fourCopies(unityFilterBank());
    }
    CicManager& cic = secondStage ? m_secondCic : m_mainCic;
    camera_image_core::Quor2SDKImageCore& core = *cic.getQuor2SdkImageCore();
    setScalerRatio(core, kRescalerTerms, ratio);
    const FilterT<double>* bank = nullptr;
    checkCoreResult(core.getScalerNode(kNodeDownScaler, bank), "getScalerNode quor2DownScaler");
    return fourCopies(flattenCoreBank(bank));
}

void AfaScalerConfig::updateFrameParameters(const IMetaElement& frameMetadata)
{
    m_mainCic.updateFrameParameters(frameMetadata);
    if (m_secondCic.getGeneration() != CicManager::kGenerationNone) {
        m_secondCic.updateFrameParameters(frameMetadata);
    }
}

void AfaScalerConfig::storeFilterBanks(StageBankStores& stores, int stage,
                                       QuorImageSdk::Platform::IMemoryAllocator* hostAllocator) const
{
    const FilterBankSet& horizontal = stage == 0 ? m_horizontalFirst : m_horizontalSecond;
    const FilterBankSet& vertical = stage == 0 ? m_verticalFirst : m_verticalSecond;
    for (size_t k = 0; k < horizontal.size(); ++k) {
        stageTable(stores[2 * k], horizontal[k], std::vector<size_t>{}, hostAllocator);
        stageTable(stores[2 * k + 1], vertical[k], std::vector<size_t>{}, hostAllocator);
    }
}

camera_image_core::Quor3SDKImageCore& AfaScalerConfig::renoiseCore() const
{
    if (m_mainCic.getGeneration() != 1) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "AfaScaler: renoise tables need a third-generation core.");
    }
    return *m_mainCic.getQuor3SdkImageCore();
}

bool AfaScalerConfig::uploadYcbcrRenoiseLut(LutStore<float>& store,
                                            QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    camera_image_core::Quor3SDKImageCore& core = renoiseCore();
    const int32_t count = core.getNodeChangeCount(kNodeLumaRenoise);
    if (count == m_lumaRenoiseLutCounter) {
        return false;
    }
    const NoiseLuts luts = readNoiseLuts(core, kNodeLumaRenoise, "get quor3SDKYcbcrRenoiseSwLut");
    const std::vector<float> levels(luts.y.begin(), luts.y.end());
    stageTable(store, levels, std::vector<size_t>{kNoiseLutEntries}, hostAllocator);
    m_lumaRenoiseLutCounter = count;
    return true;
}

bool AfaScalerConfig::uploadRenoisePatch(LutStore<float>& store,
                                         QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    camera_image_core::Quor3SDKImageCore& core = renoiseCore();
    if (m_renoisePatchCount != -1) {
        return false;
    }
    std::vector<float> patch(kRenoisePatchEntries, 0.0f);
    int count = 0;
    checkCoreResult(core.getRenoisePatch(kNodeRenoisePatch, patch.data(), count), "getRenoisePatch");
    stageTable(store, patch, std::vector<size_t>{kRenoisePatchEntries}, hostAllocator);
    m_renoisePatchCount += 1;
    return true;
}

bool AfaScalerConfig::uploadScalerNoiseLuts(LutStore<float>& store,
                                            QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    camera_image_core::Quor3SDKImageCore& core = renoiseCore();
    const int32_t count = core.getNodeChangeCount(kNodeScalerNoiseSigma);
    if (count == m_noiseSigmaLutCounter) {
        return false;
    }
    const NoiseLuts luts = readNoiseLuts(core, kNodeScalerNoiseSigma, "get Scaler Noise LUTs");
    // Reciprocal sigmas, kept finite where a sigma is 0.
    const double epsilon = std::ldexp(1.0, -52);
    std::vector<float> reciprocals;
    reciprocals.reserve(3 * kNoiseLutEntries);
    for (size_t i = 0; i < kNoiseLutEntries; ++i) {
        reciprocals.push_back(static_cast<float>(1.0 / (epsilon + luts.y[i])));
        reciprocals.push_back(static_cast<float>(1.0 / (epsilon + luts.cb[i])));
        reciprocals.push_back(static_cast<float>(1.0 / (epsilon + luts.cr[i])));
    }
    stageTable(store, reciprocals, std::vector<size_t>{3 * kNoiseLutEntries}, hostAllocator);
    m_noiseSigmaLutCounter = count;
    return true;
}

void AfaScalerConfig::fetchConversionMatrices()
{
    double rgbToYcbcr[9] = {};
    double ycbcrToRgb[9] = {};
    const auto readMatrices = [&](camera_image_core::CameraImageCore& core) {
        checkCoreResult(core.getMatrix(kNodeRgbToYcbcr, rgbToYcbcr), "getMatrixRgb2Ycbcr");
        checkCoreResult(core.getMatrix(kNodeYcbcrToRgb, ycbcrToRgb), "getMatrixYcbcr2Rgb");
    };
    if (m_mainCic.getGeneration() == 1) {
        readMatrices(*m_mainCic.getCameraImageCore());
    } else {
        camera_image_core::Quor3SDKImageCore core(kMatrixCoreCameraType);
        readMatrices(core);
    }
    for (size_t i = 0; i < 9; ++i) {
        m_rgbToYcbcr.elements[i] = static_cast<float>(rgbToYcbcr[i]);
        m_ycbcrToRgb.elements[i] = static_cast<float>(ycbcrToRgb[i]);
    }
}

} // namespace QuorImageSdkTransforms::Common::AfaScaler
