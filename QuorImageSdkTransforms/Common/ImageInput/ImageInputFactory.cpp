/*
 * Answers output-description requests by building a full ImageInputConfig, whose constructor
 * throws on invalid metadata or parameters, and deriving the output descriptor from that
 * configuration.
 */
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputFactory.h"

#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputOutputDescriptor.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::ImageInput {

ImageInputFactory::ImageInputFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::ImageInput))
{
}

TransformFactoryBase::MetaElementPtr ImageInputFactory::describeOutput(const MetaElementPtr& metadata,
                                                                       const MetaElementPtr& parameters)
{
    // The pointers are copied because the constructor takes them by rvalue reference.
    const ImageInputConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters)};
    return createImageInputOutputDescriptor(config);
}

} // namespace QuorImageSdkTransforms::Common::ImageInput
