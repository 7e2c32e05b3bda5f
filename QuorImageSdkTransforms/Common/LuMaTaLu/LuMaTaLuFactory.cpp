/*
 * Takes debayered float pictures, RGB interleaved or monochrome, and checks the descriptor's pixel
 * format before the base stores it. describeOutput builds a LuMaTaLuConfig with a copy of the
 * descriptor and parameters and keeps the capabilities it offers. getOutputCapability and
 * selectsOutput both read that list. parametersFor turns the chosen capability's transfer curve
 * into a "transferCurveOverride" added to the stored parameters. All failures are thrown as Result
 * inside guardInterfaceCall or the base's calls.
 */
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuFactory.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;
namespace Meta = QuorImageSdk::Metadata;

LuMaTaLuFactory::LuMaTaLuFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::LuMaTaLu))
{
}

Result LuMaTaLuFactory::setMetadata(const MetaElementPtr& metadata)
{
    // The format is checked before the descriptor is stored: a refused one changes nothing.
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        const auto format = metadata->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
        if (format != Meta::metaValuePixelFormatRgbFloatInterleaved() &&
            format != Meta::metaValuePixelFormatMonochromeFloat()) {
            const std::string message = "LuMaTaLuTransform does not support '" + format + "' picture format.";
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
        }
        return TransformFactoryBase::setMetadata(metadata);
    });
}

Result LuMaTaLuFactory::getOutputCapability(uint64_t index, MetaElementPtr& capability)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Without a current output descriptor the list may belong to an earlier validation, so
        // every index is refused then, not just indices past the end.
        if (!outputDescriptor() || index >= m_capabilities.size()) {
            throw Result(QuorImageSdk::ResultCodeIndexOutOfBounds,
                         outputCapabilityIndexMessage(traits(), index).c_str());
        }
        capability = m_capabilities[index];
    });
}

TransformFactoryBase::MetaElementPtr LuMaTaLuFactory::describeOutput(const MetaElementPtr& metadata,
                                                                     const MetaElementPtr& parameters)
{
    MetaElementPtr descriptor = metadata;
    MetaElementPtr given = parameters;
    // The constructor takes rvalue references, so the pointers are copied first; moving the
    // arguments directly would empty the caller's descriptor and parameters.
    const LuMaTaLuConfig config(std::move(descriptor), std::move(given), false);
    m_capabilities = config.buildOutputCapabilities();
    // front() relies on buildOutputCapabilities always putting the configuration's own curve
    // first, so the list is never empty here.
    return m_capabilities.front();
}

TransformFactoryBase::MetaElementPtr LuMaTaLuFactory::effectiveParameters(const MetaElementPtr& given)
{
    std::string inputLut;
    // The check only runs when "inputLut" is present; without it the parameters pass through
    // unchanged, and any of the four known names is accepted as given.
    if (given->getPropertyAs(luMaTaLuKeyInputLut(), inputLut) && inputLut != luMaTaLuInputLutQlutHwOut() &&
        inputLut != luMaTaLuInputLutVemo5swOut() && inputLut != luMaTaLuInputLutVemo7swOut() &&
        inputLut != luMaTaLuInputLutInverseDliLog()) {
        const std::string message = "Invalid value " + inputLut + " for inputLut parameter.";
        throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
    }
    return given;
}

bool LuMaTaLuFactory::selectsOutput(const IMetaElement& capability)
{
    // Only hashes are compared, so the capability must match an offered one in every property that
    // feeds computeMetaElementHash.
    const uint64_t hash = Meta::computeMetaElementHash(capability);
    for (const MetaElementPtr& offered : m_capabilities) {
        if (Meta::computeMetaElementHash(*offered) == hash) {
            return true;
        }
    }
    return false;
}

TransformFactoryBase::MetaElementPtr LuMaTaLuFactory::parametersFor(const IMetaElement& capability)
{
    const IMetaElement* colorSpace = capability.getSubElement(Meta::metaTagColorSpace(), 0);
    if (!colorSpace) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, "Picture descriptor does not contain color space.");
    }
    const auto transferCurve = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyTransferCurve());
    // Cloning the stored parameters keeps settings such as "inputLut"; with none stored, a fresh
    // element with the parameters tag carries only the override.
    MetaElementPtr chosen =
        parameters() ? parameters()->clone(nullptr) : Meta::createMetaElement(luMaTaLuParametersTag());
    // Replaces any override already in the cloned parameters with the chosen capability's curve.
    chosen->setPropertyAs(luMaTaLuKeyTransferCurveOverride(), transferCurve.c_str());
    return chosen;
}

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
