/*
 * Factory of the user dead-pixel correction. setMetadata refuses a missing descriptor or one whose
 * pixel format userDeadPixelPhase rejects, setParameters a non-null element without a
 * userPixelMask, and each stores the element before calling validate. describeOutput builds a full
 * UserDeadPixelConfig only for its checks and returns the input descriptor.
 */
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelFactory.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::UserDeadPixel {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;

UserDeadPixelFactory::UserDeadPixelFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::UserDeadPixel))
{
}

Result UserDeadPixelFactory::setMetadata(const MetaElementPtr& metadata)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        const auto format = metadata->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
        if (userDeadPixelPhase(format.c_str()) < 0) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                         ("UserDeadPixelTransform does not support '" + format + "' pixel format.").c_str());
        }
        storeMetadata(metadata);
        validate();
    });
}

Result UserDeadPixelFactory::setParameters(const MetaElementPtr& parameters)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Null parameters go on to storeParameters; only a non-null element lacking the mask is
        // refused here.
        if (parameters && !parameters->getSubElement(userDeadPixelKeyUserPixelMask(), 0)) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, "Missing SubElement for sensorPixels.");
        }
        storeParameters(parameters);
        validate();
    });
}

UserDeadPixelFactory::MetaElementPtr UserDeadPixelFactory::describeOutput(const MetaElementPtr& metadata,
                                                                          const MetaElementPtr& parameters)
{
    // Built and discarded: its constructor throws for a missing mask, an unsupported format or a
    // pixel without a usable neighbour, so describeOutput fails for those.
    const UserDeadPixelConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters)};
    return metadata;
}

} // namespace QuorImageSdkTransforms::Common::UserDeadPixel
