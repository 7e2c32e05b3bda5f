/*
 * Implements the Denoise factory on TransformFactoryBase. setMetadata and setParameters each
 * rebuild the effective parameters from their layers and then validate, with guardInterfaceCall
 * turning any thrown Result into the returned one. describeOutput validates by building a
 * non-rendering DenoiseConfig and returns that configuration's output descriptor.
 */
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseFactory.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::Denoise {

using QuorImageSdk::Result;
using QuorImageSdk::Metadata::IMetaElement;

DenoiseFactory::DenoiseFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::Denoise))
{
    // Stores the defaults as the parameters in force before any descriptor or caller element
    // arrives.
    rebuildParameters();
}

DenoiseFactory::~DenoiseFactory() = default;

Result DenoiseFactory::setMetadata(const MetaElementPtr& metadata)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        storeMetadata(metadata);
        // Cleared first, so a new descriptor without a strength does not keep the factorK of the
        // previous one.
        m_metadataParameters = {};
        const IMetaElement* texture = metadata->getSubElement(QuorImageSdk::Metadata::metaTagTextureGen1(), 0);
        float strength = 0.0f;
        if (texture && texture->getPropertyAs(QuorImageSdk::Metadata::metaKeyNoiseReductionStrength(), strength)) {
            m_metadataParameters = QuorImageSdk::Metadata::createMetaElement(denoiseParametersTag());
            m_metadataParameters->setPropertyAs(denoiseKeyFactorK(), strength);
        }
        // Rebuilt before validate, so validation sees this descriptor's strength merged under the
        // caller's element.
        rebuildParameters();
        validate();
    });
}

Result DenoiseFactory::setParameters(const MetaElementPtr& parameters)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        m_callerParameters = parameters;
        rebuildParameters();
        // Without a descriptor there is nothing to validate yet; a later setMetadata validates
        // then.
        if (metadata()) {
            validate();
        }
    });
}

TransformFactoryBase::MetaElementPtr DenoiseFactory::describeOutput(const MetaElementPtr& metadata,
                                                                    const MetaElementPtr& parameters)
{
    // Local copies are made because DenoiseConfig takes rvalue references; this leaves the
    // caller's pointers untouched.
    MetaElementPtr descriptor = metadata;
    MetaElementPtr parameterElement = parameters;
    const DenoiseConfig config(std::move(descriptor), std::move(parameterElement), false);
    return config.buildOutputDescriptor();
}

void DenoiseFactory::rebuildParameters()
{
    // Working on a clone keeps defaultParameters() unchanged by the merges.
    MetaElementPtr effective = defaultParameters()->clone(nullptr);
    // The caller's element merges last. Example: a descriptor strength of 0.8 and a caller factorK
    // of 1.2 leave 1.2.
    for (const MetaElementPtr& layer : {m_metadataParameters, m_callerParameters}) {
        if (layer) {
            // A failed merge throws before storeParameters runs, so the previously stored
            // parameters stay in force.
            QuorImageSdk::throwIfFailed(QuorImageSdk::Metadata::mergeMetaElements(*effective, *layer));
        }
    }
    storeParameters(std::move(effective));
}

} // namespace QuorImageSdkTransforms::Common::Denoise
