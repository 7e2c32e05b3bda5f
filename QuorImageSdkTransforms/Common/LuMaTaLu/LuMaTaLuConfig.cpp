/*
 * Reads a LuMaTaLu configuration from a picture descriptor and optional parameters, and prepares
 * frame metadata for the camera image core. The constructor checks the colour space and settles
 * the transfer curve: the descriptor's own curve, or the parameters' override, which rendering
 * requires. It then initialises the core manager, reads the exposure index and picks the input
 * LUT. When built for rendering, it also derives the maximum signal value.
 * buildOutputCapabilities, prepareFrameMetadata and updateImageCoreFrame all work from the flags
 * and overrides fixed here.
 */
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/CicCoreResult.h"
#include "QuorImageSdkTransforms/Common/ColorSpaceTriple.h"
#include "QuorImageSdkTransforms/Common/DevelopedColorSpaces.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "quor/cicCameraImageCore.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

// Image-core nodes of the maximum signal value after each input LUT.
constexpr int kNodeInverseDli = 50;
constexpr int kNodeQlutOut = 202;
constexpr int kNodeLogOut = 206;

[[noreturn]] void fail(QuorImageSdk::ResultCode code, const std::string& message)
{
    throw Result(code, message.c_str());
}

// Sets the three texts of the element's colour space, in the order transfer curve, white point,
// primaries.
void setColorSpace(IMetaElement& descriptor, const ColorSpaceTriple& triple)
{
    IMetaElement* colorSpace = descriptor.getSubElement(Meta::metaTagColorSpace(), 0);
    colorSpace->setPropertyAs(Meta::metaKeyTransferCurve(), triple.transferCurve);
    colorSpace->setPropertyAs(Meta::metaKeyWhitePoint(), triple.whitePoint);
    colorSpace->setPropertyAs(Meta::metaKeyPrimaries(), triple.primaries);
}

} // namespace

LuMaTaLuConfig::LuMaTaLuConfig(MetaElementPtr&& metadata, MetaElementPtr&& parameters, bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const IMetaElement& descriptor = requireMetadata(TransformKind::LuMaTaLu);
    const IMetaElement* colorSpace = descriptor.getSubElement(Meta::metaTagColorSpace(), 0);
    if (!colorSpace) {
        fail(QuorImageSdk::ResultCodeInvalidFormat, "Picture descriptor does not contain color space.");
    }
    const auto primaries = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyPrimaries());
    const auto whitePoint = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyWhitePoint());
    const auto transferCurve = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyTransferCurve());
    // The primaries, white point and curve are checked together as a triple against the developed
    // colour spaces.
    if (!isDevelopedColorSpace(primaries, whitePoint, transferCurve)) {
        fail(QuorImageSdk::ResultCodeInvalidValue,
             "Unsupported color space '" + primaries + "/" + whitePoint + "/" + transferCurve + "'.");
    }

    const auto model = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyImageProcessingModel());
    const bool gen3 = model == Meta::metaValueImageProcessingGen3();

    std::string curve = transferCurve;
    std::string curveOverride;
    // An override must name Telu3 or Telu4. Without one, a rendering configuration fails, while a
    // configuration built only to describe outputs carries on with the descriptor's own curve.
    if (getParameters() && getParameters()->getPropertyAs(luMaTaLuKeyTransferCurveOverride(), curveOverride)) {
        if (curveOverride != Meta::metaValueTransferCurveTelu4() &&
            curveOverride != Meta::metaValueTransferCurveTelu3()) {
            fail(QuorImageSdk::ResultCodeInvalidValue, "Invalid transfer curve override '" + curveOverride + "'.");
        }
        m_transferCurveOverridden = true;
        curve = curveOverride;
    } else if (forRendering) {
        fail(QuorImageSdk::ResultCodeInvalidArgument, "LuMaTaLuConfig: missing transferCurve");
    }

    // The core manager is initialised before readExposureIndex, which asks it for the exposure
    // index range. Gen3 material is accepted only with Telu4. Telu4 on any other model passes true
    // to init, and every other accepted case passes false.
    if (curve == Meta::metaValueTransferCurveTelu4()) {
        m_isTelu4 = true;
        m_cicManager.init(descriptor, !gen3);
    } else {
        if (gen3) {
            fail(QuorImageSdk::ResultCodeInvalidState,
                 std::string("Only Telu4 allowed for input with '") + Meta::metaValueImageProcessingGen3() + "'.");
        }
        m_cicManager.init(descriptor, false);
    }

    readExposureIndex(descriptor);

    // These flags come from the final curve. A non-Gen3 picture whose curve is not Telu3 is
    // treated as Telu4 and marked m_nonGen3Telu4, which buildOutputCapabilities uses to offer the
    // Telu3 alternative. For Gen3, only Telu4 gets past the check above, so m_isTelu4 is already
    // set.
    m_isTelu3 = curve == Meta::metaValueTransferCurveTelu3();
    if (!gen3 && !m_isTelu3) {
        m_nonGen3Telu4 = true;
        m_isTelu4 = true;
    }

    // The colour temperature and tint overrides are optional and are not range-checked here;
    // prepareFrameMetadata writes them into every frame.
    if (const IMetaElement* given = getParameters()) {
        uint32_t kelvin = 0;
        if (given->getPropertyAs(luMaTaLuKeyQuorcoreCctOverrideKey(), kelvin)) {
            m_cctOverride = kelvin;
        }
        float tint = 0.0f;
        if (given->getPropertyAs(luMaTaLuKeyQuorcoreTintOverrideKey(), tint)) {
            m_tintOverride = tint;
        }
    }

    chooseInputLut(descriptor, gen3);

    // Only a rendering configuration needs maxSampleValue. The core's maximum signal value is read
    // at a node chosen by the input LUT: kNodeQlutOut for every LUT except the inverse DLI log and
    // Vemo7 ones.
    if (forRendering) {
        uint32_t maxSampleValue = 0;
        if (!descriptor.getPropertyAs(Meta::metaKeyMaxSampleValue(), maxSampleValue)) {
            fail(QuorImageSdk::ResultCodeInvalidFormat, "Missing property 'maxSampleValue' in LuMaTaLuConfig");
        }
        int node = kNodeQlutOut;
        if (m_inputLut == luMaTaLuInputLutInverseDliLog()) {
            node = kNodeInverseDli;
        } else if (m_inputLut == luMaTaLuInputLutVemo7swOut()) {
            node = kNodeLogOut;
        }
        m_maxSampleValue = maxSampleValue;
        m_maxSignalValue = maximumSignalValue(node, maxSampleValue);
        checkedOutputLutLimit();
    }
}

void LuMaTaLuConfig::readExposureIndex(const IMetaElement& descriptor)
{
    // The descriptor's value is read whole: metadata read from XML holds it as a signed 64-bit
    // number, which reads as no uint32_t past 2147483647 and would leave the value unchecked and
    // unused. A value that reads as no whole number is refused by the read.
    std::optional<int64_t> index;
    if (descriptor.getProperty(Meta::metaKeyExposureIndex())) {
        index = descriptor.getRequiredPropertyAs<int64_t>(Meta::metaKeyExposureIndex());
    }
    uint32_t value = 0;
    // An override in the parameters replaces the descriptor's value and is kept so it can be
    // written into output capabilities and frames. Whichever value is used must lie inside the
    // range the core reports, or the constructor fails with InvalidState.
    if (getParameters() && getParameters()->getPropertyAs(luMaTaLuKeyExposureIndexOverride(), value)) {
        m_exposureIndexOverride = value;
        index = value;
    }
    if (!index) {
        return;
    }
    int32_t minimum = 0;
    int32_t maximum = 0;
    m_cicManager.getParamRange(Meta::metaKeyExposureIndex(), minimum, maximum);
    if (*index < minimum || *index > maximum) {
        fail(QuorImageSdk::ResultCodeInvalidState, "ExposureIndexOverride value '" + std::to_string(*index) +
                                                       "' is outside of [" +
                                                       std::to_string(static_cast<uint32_t>(minimum)) + "; " +
                                                       std::to_string(static_cast<uint32_t>(maximum)) + "] range.");
    }
    // m_exposureIndex is set only when one of the two values exists, and prepareFrameMetadata
    // compares frames against it only then.
    m_exposureIndex = static_cast<uint32_t>(*index);
}

void LuMaTaLuConfig::chooseInputLut(const IMetaElement& descriptor, bool gen3)
{
    m_monochrome = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()) ==
                   Meta::metaValuePixelFormatMonochromeFloat();
    std::string name;
    // An explicit input LUT is refused for monochrome pictures, which always get
    // luMaTaLuInputLutQlutHwOut. RGB pictures default to luMaTaLuInputLutVemo7swOut for Gen3 and
    // luMaTaLuInputLutVemo5swOut otherwise. Apart from the inverse DLI rule below, an explicit
    // name is not checked here.
    if (getParameters() && getParameters()->getPropertyAs(luMaTaLuKeyInputLut(), name)) {
        if (m_monochrome) {
            fail(QuorImageSdk::ResultCodeInvalidState, "inputLutKey parameter invalid with monochrome");
        }
        m_inputLut = name;
    } else if (m_monochrome) {
        m_inputLut = luMaTaLuInputLutQlutHwOut();
    } else {
        m_inputLut = gen3 ? luMaTaLuInputLutVemo7swOut() : luMaTaLuInputLutVemo5swOut();
    }
    // The per-channel inverse DLI LUTs come from the second-generation core and are read only by
    // the kernel instance of Gen3 material; any other model would reach first-generation cores
    // or read the red table for every channel.
    if (m_inputLut == luMaTaLuInputLutInverseDliLog() && !gen3) {
        fail(QuorImageSdk::ResultCodeInvalidState,
             std::string("Input LUT '") + luMaTaLuInputLutInverseDliLog() + "' is not supported with '" +
                 descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyImageProcessingModel()) + "'.");
    }
}

uint32_t LuMaTaLuConfig::maximumSignalValue(int node, uint32_t value) const
{
    unsigned maximum = 0;
    // The core's result is handed to checkCoreResult together with this message, and maximum is
    // returned as the core left it.
    checkCoreResult(m_cicManager.getCameraImageCore()->getMaximumSignalValue(node, value, maximum),
                    "LuMaTaLuConfig: getMaximumSignalValue failed");
    return maximum;
}

// Every capability is a clone of the descriptor, without maxSampleValue and with the exposure
// index override when there is one. When the curve is overridden there is exactly one capability,
// recoloured when the curve is Telu3 or non-Gen3 Telu4. Otherwise the first capability keeps the
// descriptor's colour space, and Telu3 or non-Gen3 Telu4 adds a second with the other colour
// space. Example: an unoverridden Telu3 descriptor yields its own capability plus a
// colorSpaceRuga4D65Telu4 one, while Gen3 Telu4 yields one.
std::vector<LuMaTaLuConfig::MetaElementPtr> LuMaTaLuConfig::buildOutputCapabilities() const
{
    const IMetaElement& descriptor = *getMetadata();
    auto withoutMaxSample = [&] {
        MetaElementPtr clone = descriptor.clone(nullptr);
        clone->removeProperty(Meta::metaKeyMaxSampleValue());
        if (m_exposureIndexOverride) {
            clone->setPropertyAs(Meta::metaKeyExposureIndex(), *m_exposureIndexOverride);
        }
        return clone;
    };

    std::vector<MetaElementPtr> capabilities;
    MetaElementPtr own = withoutMaxSample();
    // Only this first capability drops the Tbcc forward properties; the alternative built by
    // withoutMaxSample keeps them.
    own->removeProperty(Meta::metaKeyTbccForwardFilterMap());
    own->removeProperty(Meta::metaKeyTbccForwardDataSets());
    if (m_transferCurveOverridden) {
        if (m_isTelu3) {
            setColorSpace(*own, colorSpaceRuga3D65Telu3());
        } else if (m_nonGen3Telu4) {
            setColorSpace(*own, colorSpaceRuga4D65Telu4());
        }
        capabilities.push_back(std::move(own));
        return capabilities;
    }
    capabilities.push_back(std::move(own));
    if (m_isTelu3 || m_nonGen3Telu4) {
        MetaElementPtr other = withoutMaxSample();
        setColorSpace(*other, m_isTelu3 ? colorSpaceRuga4D65Telu4() : colorSpaceRuga3D65Telu3());
        capabilities.push_back(std::move(other));
    }
    return capabilities;
}

// The frame is cloned, so the caller's metadata is not changed, and each override is written over
// the frame's own value.
LuMaTaLuConfig::MetaElementPtr LuMaTaLuConfig::prepareFrameMetadata(const MetaElementPtr& frame) const
{
    MetaElementPtr prepared = frame->clone(nullptr);
    if (m_cctOverride) {
        prepared->setPropertyAs(Meta::metaKeyColorTemperature(), *m_cctOverride);
    }
    if (m_tintOverride) {
        prepared->setPropertyAs(Meta::metaKeyWhiteBalanceTint(), *m_tintOverride);
    }
    if (m_exposureIndexOverride) {
        prepared->setPropertyAs(Meta::metaKeyExposureIndex(), *m_exposureIndexOverride);
    } else if (m_exposureIndex &&
               frame->getRequiredPropertyAs<uint32_t>(Meta::metaKeyExposureIndex()) != *m_exposureIndex) {
        // Without an override, a static exposure index in the descriptor requires every frame to
        // carry the same value. Example: a frame reading 1600 against a static 800 is refused with
        // InvalidValue. A frame without the property fails the required read.
        fail(QuorImageSdk::ResultCodeInvalidValue,
             "Dynamic 'exposureIndex' values in 'FrameCaptureSet' must be identical for every frame if a static "
             "'exposureIndex' value is given in the 'PictureTrackDescriptor' (" +
                 std::to_string(*m_exposureIndex) + ").");
    }
    return prepared;
}

// The core receives the prepared properties, except colour temperature and tint, which are copied
// from frame. frame must carry both, or a required read throws before the core is updated.
void LuMaTaLuConfig::updateImageCoreFrame(const IMetaElement& prepared, const IMetaElement& frame)
{
    MetaElementPtr update = prepared.clone(nullptr);
    update->setPropertyAs(Meta::metaKeyColorTemperature(),
                          frame.getRequiredPropertyAs<uint32_t>(Meta::metaKeyColorTemperature()));
    update->setPropertyAs(Meta::metaKeyWhiteBalanceTint(),
                          frame.getRequiredPropertyAs<float>(Meta::metaKeyWhiteBalanceTint()));
    m_cicManager.updateFrameParameters(*update);
}

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
