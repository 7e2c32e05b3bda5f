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

// No stage shrinks an axis by more than this: the cores design their banks for stage ratios up to
// 5 (shares down to 0.2) and take any larger one as that, which samples rather than low-passes
// the picture, and a 9-tap bank does not reach across more than 2 output samples of its input.
constexpr int64_t kLargestStageRatio = 2;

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

// The ratios of the stages that scale an axis: one stage up to a ratio of 2, or for a growing axis.
// Above, a cascade in which no stage samples its input: stages of 2 after a first stage of the
// rest, between 1 and 2. The stage that may be near 1 comes first, where its blur lies far above
// the output's Nyquist frequency; after a 2:1 stage it would soften the output's top octave.
std::vector<Rational> axisStages(const Rational& ratio)
{
    const Rational two(kLargestStageRatio, 1);
    std::vector<Rational> stages{ratio};
    while (stages.front() > two) {
        stages.front() /= two;
        stages.insert(stages.begin() + 1, two);
    }
    return stages;
}

// One axis's ratio in each of count stages (at least those it needs). A shrinking axis takes its
// stages first and keeps its size after them; a growing axis is scaled in the last stage, the one
// that ends at the output size, so that no intermediate image is larger than the input along it.
std::vector<Rational> splitRatio(const Rational& ratio, size_t count)
{
    std::vector<Rational> stages = axisStages(ratio);
    const Rational one(1, 1);
    if (ratio < one) {
        stages.insert(stages.begin(), count - stages.size(), one);
    } else {
        stages.resize(count, one);
    }
    return stages;
}

// Whether a stage takes the banks of the core's main scaler for an axis scaled by ratios (one per
// stage), the ones a single stage takes: the first stage of an axis that shrinks or keeps its
// size, the last of one that grows. The other stages take the banks of the second-stage scaler,
// which keep an axis of ratio 1/1 unchanged, so that the main banks shape each axis once.
bool takesMainBanks(size_t stage, const std::vector<Rational>& ratios)
{
    return ratios.back() < Rational(1, 1) ? stage + 1 == ratios.size() : stage == 0;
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
// leave the window a few samples past that edge; beyond the mirror the kernels mirror again (the
// reflection repeats every 2 x stored - 2 samples), so the window would show the picture's first
// samples a second time, and a window that starts outside would be made of mirrored samples only.
// In 64 bits, so that no sum wraps.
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
    , m_stages(2, initialStageRecord())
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
    AfaScaler_data first = m_stages.front();
    first.inputWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredWidth());
    first.inputHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyStoredHeight());
    const auto displayWidth = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayWidth());
    const auto displayHeight = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayHeight());
    const auto displayXOffset = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayXOffset());
    const auto displayYOffset = descriptor.getRequiredPropertyAs<int32_t>(metaKeyDisplayYOffset());
    first.windowWidth = displayWidth;
    first.windowHeight = displayHeight;
    int32_t cropOffsetX = 0;
    int32_t cropOffsetY = 0;
    readOptional(descriptor, metaKeyCropOffsetX(), cropOffsetX);
    readOptional(descriptor, metaKeyCropOffsetY(), cropOffsetY);

    if (m_mainCic.getGeneration() == 1) {
        double noiseLevel = 0.0;
        checkCoreResult(m_mainCic.getCameraImageCore()->getParam(kParamNoiseLevelLuma, noiseLevel),
                        "cic get noiseLevelLuma");
        first.renoiseLevel = m_disableTexture ? 0.0f : static_cast<float>(noiseLevel);
    }
    first.outputWidth = m_outputWidth;
    first.outputHeight = m_outputHeight;
    first.flipVertical = m_applyVFlip ? 1 : 0;
    first.flopHorizontal = m_applyHFlop ? 1 : 0;

    const Rational ratioX(displayWidth, m_outputWidth);
    const Rational ratioY(displayHeight, m_outputHeight);
    m_stageCount = std::max(axisStages(ratioX).size(), axisStages(ratioY).size());
    const std::vector<Rational> x = splitRatio(ratioX, m_stageCount);
    const std::vector<Rational> y = splitRatio(ratioY, m_stageCount);
    const size_t records = std::max<size_t>(m_stageCount, 2);
    m_horizontalBanks.resize(records);
    m_verticalBanks.resize(records);
    for (size_t stage = 0; stage < m_stageCount; ++stage) {
        m_horizontalBanks[stage] = stageFilters(x, stage, false);
        m_verticalBanks[stage] = stageFilters(y, stage, true);
    }

    first.adaptive = m_sensorId != 2 ? 1 : 0;
    first.maxCodeValue = m_maxCodeValue;
    first.ratioX = x.front().toFloat();
    first.ratioY = y.front().toFloat();
    // The kernels place output column and row 0 at the phase origin, counted from the input's
    // first sample: it is the display offset, before the crop is taken off, plus the centre of
    // the first output sample. Not wrapped: any wrap would move the picture by what it removes.
    first.phaseX = (Rational(displayXOffset, 1) + centreOffset(x.front())).toFloat();
    first.phaseY = (Rational(displayYOffset, 1) + centreOffset(y.front())).toFloat();
    // The configuration checked that both differences fit.
    first.windowX = static_cast<int32_t>(int64_t{displayXOffset} - cropOffsetX);
    first.windowY = static_cast<int32_t>(int64_t{displayYOffset} - cropOffsetY);
    first.toYcbcr = first.adaptive;
    first.toRgb = m_stageCount == 1 ? first.adaptive : 0;
    if (m_stageCount == 1) {
        m_stages.front() = first;
        return;
    }
    m_stages.assign(records, first);

    // Each stage reads the image of the one before; only the last writes the output, flipped as
    // asked, and converts back to RGB. The intermediate sizes are the display size over the
    // ratios so far, truncated.
    Rational reachX(1, 1);
    Rational reachY(1, 1);
    for (size_t index = 0; index < m_stageCount; ++index) {
        reachX *= x[index];
        reachY *= y[index];
        AfaScaler_data& stage = m_stages[index];
        const bool last = index + 1 == m_stageCount;
        stage.outputWidth = last ? m_outputWidth : (Rational(displayWidth, 1) / reachX).toInt();
        stage.outputHeight = last ? m_outputHeight : (Rational(displayHeight, 1) / reachY).toInt();
        stage.flipVertical = last ? first.flipVertical : 0;
        stage.flopHorizontal = last ? first.flopHorizontal : 0;
        stage.toRgb = last ? first.toYcbcr : 0;
        if (index == 0) {
            continue;
        }
        const AfaScaler_data& previous = m_stages[index - 1];
        stage.ratioX = x[index].toFloat();
        stage.ratioY = y[index].toFloat();
        stage.phaseX = centreOffset(x[index]).toFloat();
        stage.phaseY = centreOffset(y[index]).toFloat();
        stage.inputWidth = previous.outputWidth;
        stage.windowWidth = previous.outputWidth;
        stage.inputHeight = previous.outputHeight;
        stage.windowHeight = previous.outputHeight;
        stage.windowX = 0;
        stage.windowY = 0;
        // A growing axis takes the banks of a single stage, adaptive ones with third-generation
        // material; every other later stage is linear.
        const bool grows = x[index] < Rational(1, 1) || y[index] < Rational(1, 1);
        stage.adaptive = grows ? first.adaptive : 0;
        stage.renoiseLevel = 0.0f;
        stage.reservedAfterRenoise[0] = 0;
        stage.reservedAfterRenoise[1] = 0;
        stage.toYcbcr = 0;
    }
}

FilterBankSet AfaScalerConfig::stageFilters(const std::vector<Rational>& ratios, size_t stage, bool vertical)
{
    const bool secondStage = !takesMainBanks(stage, ratios);
    // Stages of the same ratio and scaler share their banks.
    if (stage > 1 && secondStage && ratios[stage] == ratios[stage - 1]) {
        return vertical ? m_verticalBanks[stage - 1] : m_horizontalBanks[stage - 1];
    }
    return fetchScalerFilters(ratios[stage], vertical, secondStage);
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
    const FilterBankSet& horizontal = m_horizontalBanks.at(stage);
    const FilterBankSet& vertical = m_verticalBanks.at(stage);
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
