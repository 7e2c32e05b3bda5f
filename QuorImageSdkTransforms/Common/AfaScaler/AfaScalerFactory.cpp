/*
 * Builds the AfaScaler transform's factory on the common factory base. setMetadata and
 * setParameters first release the output capability and then check their input. setMetadata runs
 * its checks inside guardInterfaceCall and returns that call's Result. A descriptor must be
 * present and in RGB or monochrome float interleaved format before it is stored and validated.
 * describeOutput builds an AfaScalerConfig from the two elements and returns that config's output
 * descriptor.
 */
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerFactory.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerConfig.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::AfaScaler {

using QuorImageSdk::Result;
using namespace QuorImageSdk::Metadata;

namespace {

void checkPixelFormat(const IMetaElement& metadata)
{
    const auto format = metadata.getRequiredPropertyAs<std::string>(metaKeyPixelFormat());
    // Only the two float formats pass; any other is thrown here, before storeMetadata runs, so a
    // picture of another format is never stored.
    if (format != metaValuePixelFormatRgbFloatInterleaved() && format != metaValuePixelFormatMonochromeFloat()) {
        const std::string message = "AfaScalerTransform does not support '" + format + "' pixel format.";
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
    }
}

} // namespace

AfaScalerFactory::AfaScalerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::AfaScaler))
{
}

Result AfaScalerFactory::setMetadata(const MetaElementPtr& metadata)
{
    // Released before any check, so a refused descriptor leaves no output capability from the
    // previous metadata behind.
    releaseOutputDescriptor();
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        checkPixelFormat(*metadata);
        storeMetadata(metadata);
        validate();
    });
}

Result AfaScalerFactory::setParameters(const MetaElementPtr& parameters)
{
    // As in setMetadata, the capability is dropped before the base class takes the parameters.
    releaseOutputDescriptor();
    return TransformFactoryBase::setParameters(parameters);
}

AfaScalerFactory::MetaElementPtr AfaScalerFactory::describeOutput(const MetaElementPtr& metadata,
                                                                  const MetaElementPtr& parameters)
{
    // Local copies, so the moves into the config leave the caller's shared pointers as they are.
    MetaElementPtr configMetadata = metadata;
    MetaElementPtr configParameters = parameters;
    const AfaScalerConfig config(std::move(configMetadata), std::move(configParameters), false);
    return config.makeOutputDescriptor();
}

} // namespace QuorImageSdkTransforms::Common::AfaScaler
