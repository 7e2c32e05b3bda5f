/*
 * Turns a picture descriptor and DenoiseParameters into the Denoise kernels' mode, parameter
 * records and tables. The constructor checks the pixel format and picks SARN-1 (textureGen1
 * element, factorK from the parameters) or Sarn2 (textureGen2 element, Bayer only, with an image
 * core when rendering). Before each frame, updateFrameLuts stages tables into the stores the
 * renderer attached. For SARN-1 it stages the noise table once. For Sarn2 it passes the frame to
 * the core and restages the noise and weight tables each time the core's node change count moves.
 * buildOutputDescriptor marks the chosen texture element as temporally processed.
 */
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/Denoise/Sarn1NoiseLut.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "noiseReduction/cicSarn2.h"
#include "quor/cicCameraImageCore.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace QuorImageSdkTransforms::Common::Denoise {

namespace {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;

constexpr uint16_t kBlackOffset = 256;
constexpr uint8_t kMotionThreshold = 72;
// The neighbour weights' fixed point: 14 fraction bits.
constexpr double kWeightOne = 16384.0;

// Being noreturn lets callers use fail where control must not continue. Every validation error
// leaves as a thrown Result carrying a code and message.
[[noreturn]] void fail(int32_t code, const std::string& message)
{
    throw Result(code, message.c_str());
}

// The shortest text that reads back as value.
std::string formatDouble(double value)
{
    // 32 characters hold the shortest round-trip form of any double, so the result of to_chars is
    // used without checking its error code.
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, written.ptr);
}

void checkPixelFormat(const IMetaElement& descriptor)
{
    const auto format = descriptor.getRequiredPropertyAs<std::string>(metaKeyPixelFormat());
    // Only the four Bayer ushort layouts and monochrome ushort pass. Each vocabulary function is
    // called so the comparison is by string content.
    for (const auto accepted :
         {metaValuePixelFormatBayerGrbgUshort, metaValuePixelFormatBayerGbrgUshort, metaValuePixelFormatBayerBggrUshort,
          metaValuePixelFormatBayerRggbUshort, metaValuePixelFormatMonochromeUshort}) {
        if (format == accepted()) {
            return;
        }
    }
    fail(QuorImageSdk::ResultCodeInvalidValue, "Unsupported pixel format: '" + format + "'.");
}

// value rounded half up and converted with saturation; NaN gives 0.
int32_t saturatedWeight(double value)
{
    // Adding 0.5 and then flooring rounds half up: 2.5 gives 3 and -2.5 gives -2. NaN survives
    // floor and is caught next.
    const double rounded = std::floor(value + 0.5);
    if (std::isnan(rounded)) {
        return 0;
    }
    // The limits are tested as doubles before the cast, so out-of-range values, infinities
    // included, clamp instead of reaching an undefined conversion.
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(rounded);
}

// A ghost percentage of the core's settings, as whole percent.
struct GhostPercentage {
    // The Sarn2 getter to call, its failure message, the message prefix for a value outside 0..1,
    // and the kernel-parameter field that receives whole percent.
    int (camera_image_core::Sarn2::*get)(double&) const;
    const char* getterMessage;
    const char* rangeMessage;
    uint8_t Sarn2KernelParams::*member;
};

// A gain or weight of the core's settings, taken as it is.
struct Sarn2Value {
    int (camera_image_core::Sarn2::*get)(double&) const;
    const char* getterMessage;
    float Sarn2KernelParams::*member;
};

} // namespace

DenoiseConfig::DenoiseConfig(SharedPtr<IMetaElement>&& metadata, SharedPtr<IMetaElement>&& parameters,
                             bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::Denoise);
    checkPixelFormat(descriptor);

    // The second-generation element is looked up first, so a descriptor carrying both elements is
    // processed as Sarn2.
    const IMetaElement* texture = descriptor.getSubElement(metaTagTextureGen2(), 0);
    if (texture) {
        m_mode = DenoiseModeSarn2;
        // There is a Sarn2 kernel for each Bayer order only.
        if (getCfaPattern(descriptor) == CfaPatternNone) {
            fail(QuorImageSdk::ResultCodeInvalidState, "Denoise: textureGen2 processing needs a Bayer pixel format.");
        }
        // The Sarn2 settings come from the noise-reduction node of the core that develops
        // third-generation material; the core of other material has none, so no table would ever
        // be staged and every frame after the first would fail.
        std::string_view model;
        // A descriptor without the model property passes. Only a model that is present and is not
        // Gen3 is refused.
        if (descriptor.getPropertyAs(metaKeyImageProcessingModel(), model) && model != metaValueImageProcessingGen3()) {
            fail(QuorImageSdk::ResultCodeInvalidState,
                 "Denoise: textureGen2 processing needs ImageProcessingGen3 material.");
        }
        // Only a rendering configuration gets a CicManager. If updateFrameLuts reaches Sarn2
        // without one, it throws ResultCodeInvalidState.
        if (forRendering) {
            m_cicManager = std::make_unique<CicManager>();
            m_cicManager->init(descriptor, false);
        }
    } else {
        texture = descriptor.getSubElement(metaTagTextureGen1(), 0);
        if (!texture) {
            fail(QuorImageSdk::ResultCodeInvalidFormat,
                 "Input PictureDescriptor does not have texture processing element.");
        }
        // SARN-1 takes its strength from the parameters, whereas Sarn2 reads all its settings from
        // the image core.
        const IMetaElement* parameterElement = getParameters();
        if (!parameterElement) {
            fail(QuorImageSdk::ResultCodeInvalidValue, "Denoise: textureGen1 processing needs parameters.");
        }
        std::string mode;
        // An absent mode is accepted as SARN-1. Any other mode that is present is refused.
        if (parameterElement->getPropertyAs(denoiseKeyMode(), mode) && mode != metaValueNoiseReductionSarn1()) {
            fail(QuorImageSdk::ResultCodeInvalidState,
                 "Invalid noise reduction mode '" + mode + "' for textureGen1 processing.");
        }
        m_sarn1Params.factorK = parameterElement->getRequiredPropertyAs<float>(denoiseKeyFactorK());
        // Checked at construction, so a factory's validation already refuses a non-finite factorK.
        // The noise table multiplies every entry by it.
        if (!std::isfinite(m_sarn1Params.factorK)) {
            fail(QuorImageSdk::ResultCodeInvalidValue,
                 "Invalid factorK value '" + formatDouble(m_sarn1Params.factorK) + "'.");
        }
        m_mode = DenoiseModeSarn1;
    }

    // This applies to whichever texture element was chosen above. A picture already marked as
    // temporally processed, the mark buildOutputDescriptor sets, is refused.
    if (texture->getRequiredPropertyAs<bool>(metaKeyTemporalProcessingApplied())) {
        fail(QuorImageSdk::ResultCodeInvalidValue, "Denoise expects temporal processing to have not yet been applied.");
    }
    m_blackOffset = kBlackOffset;
}

DenoiseConfig::~DenoiseConfig() = default;

void DenoiseConfig::updateFrameLuts(const IMetaElement& frameMetadata,
                                    QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    // SARN-1 ignores frameMetadata, because its table depends only on the descriptor's dataset
    // identifier and factorK.
    if (m_mode == DenoiseModeSarn1) {
        storeSarn1NoiseLut(hostAllocator);
        return;
    }
    if (!m_cicManager) {
        fail(QuorImageSdk::ResultCodeInvalidState, "Denoise: the configuration was not built for rendering.");
    }
    // The frame goes to the core first, so the change count read in fetchSarn2Parameters reflects
    // this frame's settings.
    m_cicManager->updateFrameParameters(frameMetadata);
    fetchSarn2Parameters(hostAllocator);
}

SharedPtr<IMetaElement> DenoiseConfig::buildOutputDescriptor() const
{
    SharedPtr<IMetaElement> output = getMetadata()->clone(nullptr);
    // The texture element the configuration processes: with both, that is the second-generation one.
    IMetaElement* texture = nullptr;
    if (m_mode == DenoiseModeSarn1) {
        texture = output->getSubElement(metaTagTextureGen1(), 0);
        // Recording factorK as the strength means that DenoiseFactory::setMetadata, given this
        // descriptor, would read it back as factorK.
        if (texture) {
            texture->setPropertyAs(metaKeyNoiseReductionStrength(), m_sarn1Params.factorK);
            texture->setPropertyAs(metaKeyNoiseReductionMode(), metaValueNoiseReductionSarn1());
        }
    } else {
        texture = output->getSubElement(metaTagTextureGen2(), 0);
    }
    // Without the element there is nowhere to record the temporal mark, so this throws rather than
    // return an unmarked descriptor.
    if (!texture) {
        fail(QuorImageSdk::ResultCodeInvalidFormat, "Input picture descriptor does not have a texture element.");
    }
    texture->setPropertyAs(metaKeyTemporalProcessingApplied(), true);
    return output;
}

void DenoiseConfig::storeSarn1NoiseLut(QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    // The table is built once per configuration. The flag is set only after staging succeeded, so
    // a failed frame retries.
    if (m_noiseLutReady) {
        return;
    }
    if (!m_noiseLutStore) {
        fail(QuorImageSdk::ResultCodeInvalidState, "Denoise: no store for the noise LUT.");
    }
    m_sarn1Params.motionThreshold = kMotionThreshold;
    // The dataset identifier selects the variance model, and an unknown identifier throws
    // ResultCodeInvalidFormat from makeSarn1NoiseLut.
    const auto identifier = getMetadata()->getRequiredPropertyAs<std::string>(metaKeyColorimetricDataSetIdentifier());
    const std::vector<int16_t> lut =
        makeSarn1NoiseLut(identifier, static_cast<double>(m_sarn1Params.factorK), m_blackOffset);
    stageTable(*m_noiseLutStore, lut, std::vector<size_t>{lut.size()}, hostAllocator);
    // Only a stored table counts: a frame that failed on the way tries again.
    m_noiseLutReady = true;
}

void DenoiseConfig::fetchSarn2Parameters(QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    // m_sarnNodeChangeCount starts at -1, so the first call fetches unless the core reports -1.
    // Later calls fetch only when the count has moved.
    const int changeCount = m_cicManager->getCameraImageCore()->getNodeChangeCount(kSarn2Node);
    if (changeCount == m_sarnNodeChangeCount) {
        return;
    }
    if (!m_sarn2NoiseLutStore || !m_sarn2WeightStore) {
        fail(QuorImageSdk::ResultCodeInvalidState, "Denoise: no stores for the Sarn2 tables.");
    }
    camera_image_core::Sarn2 sarn2(nullptr);
    checkCoreResult(m_cicManager->getQuor3SdkImageCore()->getSarn2(kSarn2Node, sarn2, false),
                    "Failed to get SARN2 configuration.");

    // Entries the dataset lacks stay 0; a longer table is refused.
    std::vector<double> measured(kSarn2NoiseLutSize, 0.0);
    checkCoreResult(sarn2.getFullNoiseLut(measured.data(), measured.size()), "Failed to get SARN2 noise LUT.");
    std::vector<float> noiseLut(kSarn2NoiseLutSize);
    for (size_t i = 0; i < noiseLut.size(); ++i) {
        // Rounds each measured value to the nearest quarter: 3.37 gives round(13.48) = 13, then 13
        // * 0.25 = 3.25.
        noiseLut[i] = static_cast<float>(std::round(4.0 * measured[i]) * 0.25);
    }

    // The work is done on a copy, so a throw partway through leaves m_sarn2Params unchanged.
    Sarn2KernelParams params = m_sarn2Params;
    const GhostPercentage ghosts[] = {
        {&camera_image_core::Sarn2::getGhostPercentageColorRedBlue, "Failed to get ghost percentage color red/blue.",
         "Unexpected host percentage color red/blue value '", &Sarn2KernelParams::ghostPercentageColorRedBlue},
        {&camera_image_core::Sarn2::getGhostPercentageColorGreen, "Failed to get ghost percentage color green.",
         "Unexpected host percentage color green value '", &Sarn2KernelParams::ghostPercentageColorGreen},
        {&camera_image_core::Sarn2::getGhostPercentageLuminance, "Failed to get ghost percentage luminance.",
         "Unexpected host percentage luminance value '", &Sarn2KernelParams::ghostPercentageLuminance},
    };
    for (const GhostPercentage& ghost : ghosts) {
        double value = 0.0;
        checkCoreResult((sarn2.*ghost.get)(value), ghost.getterMessage);
        // Written as a negated range so that NaN fails as well.
        if (!(value >= 0.0 && value <= 1.0)) {
            fail(QuorImageSdk::ResultCodeInvalidValue, ghost.rangeMessage + formatDouble(value) + "'.");
        }
        // Truncates to whole percent: 0.257 gives trunc(25.7) = 25, and 1.0 gives 100, which fits
        // in uint8_t.
        params.*ghost.member = static_cast<uint8_t>(std::trunc(100.0 * value));
    }

    const Sarn2Value values[] = {
        {&camera_image_core::Sarn2::getKGainRed, "Failed to get KGainRed.", &Sarn2KernelParams::KGainRed},
        {&camera_image_core::Sarn2::getKGainGreen, "Failed to get KGainGreen.", &Sarn2KernelParams::KGainGreen},
        {&camera_image_core::Sarn2::getKGainBlue, "Failed to get KGainBlue.", &Sarn2KernelParams::KGainBlue},
        {&camera_image_core::Sarn2::getWeightLastValue, "Failed to get WeightLastValue.",
         &Sarn2KernelParams::WeightLastValue},
        {&camera_image_core::Sarn2::getWeightSpatialNeighbors, "Failed to get WeightSpatial.",
         &Sarn2KernelParams::WeightSpatialNeighbors},
    };
    double read[std::size(values)] = {};
    for (size_t i = 0; i < std::size(values); ++i) {
        checkCoreResult((sarn2.*values[i].get)(read[i]), values[i].getterMessage);
        params.*values[i].member = static_cast<float>(read[i]);
    }
    // The last value read, WeightSpatialNeighbors, also drives the weight table.
    const double spatial = read[std::size(values) - 1];

    // Weight of each of j averaged neighbours; the centre keeps the rest of 1.
    std::vector<int32_t> weights(kSarn2WeightCount);
    for (size_t j = 0; j < weights.size(); ++j) {
        // With w the spatial weight, each entry is w * 16384 / (j * w + 1 - w). Example: w = 0.5
        // and j = 2 give 8192 / 1.5 = 5461.33, stored as 5461. With w = 1 and j = 0 the divisor is
        // 0 and the infinite result saturates to INT32_MAX.
        weights[j] = saturatedWeight(kWeightOne * spatial / (static_cast<double>(j) * spatial + 1.0 - spatial));
    }

    stageTable(*m_sarn2NoiseLutStore, noiseLut, std::vector<size_t>{kSarn2NoiseLutSize}, hostAllocator);
    stageTable(*m_sarn2WeightStore, weights, std::vector<size_t>{kSarn2WeightCount}, hostAllocator);
    // The parameters and change count are committed only after both tables are staged. A throw
    // earlier leaves the old count, so the next frame tries again.
    m_sarn2Params = params;
    m_sarnNodeChangeCount = changeCount;
}

} // namespace QuorImageSdkTransforms::Common::Denoise
