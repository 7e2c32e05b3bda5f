/*
 * Makes the in-place scaler's factory on top of TransformFactoryBase. setMetadata checks the
 * descriptor's pixel format before storing it and revalidating. setParameters accepts only a null
 * element. describeOutput, the base's hook for the output descriptor, builds a BufferScalerConfig
 * first, so a descriptor the scaler cannot handle throws before any output is made. Capability
 * queries hand back whatever the base holds as the output descriptor.
 */
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerFactory.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::BufferScaler {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;

namespace {

// Properties of the input descriptor that do not describe the scaled picture.
const char* (*const kDroppedKeys[])() = {
    Meta::metaKeyCropOffsetX,
    Meta::metaKeyCropOffsetY,
    Meta::metaKeyBaseImageStoredWidth,
    Meta::metaKeyBaseImageStoredHeight,
    Meta::metaKeyBaseImageSampledXOffset,
    Meta::metaKeyBaseImageSampledYOffset,
    Meta::metaKeyBaseImageSampledWidth,
    Meta::metaKeyBaseImageSampledHeight,
    Meta::metaKeyImageProcessingModelParametersDataArray,
};

} // namespace

BufferScalerFactory::BufferScalerFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::BufferScaler))
{
}

Result BufferScalerFactory::setMetadata(const MetaElementPtr& metadata)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // A null descriptor is refused before anything is stored, with the message the traits hold
        // for an empty descriptor.
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        // This is the same format check the config makes. It runs before storeMetadata, so a
        // refused format leaves the previously stored descriptor in place.
        const auto format = metadata->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
        if (bufferScalerChannels(format) == 0) {
            const std::string message = "BufferScalerTransform does not support '" + format + "' pixel format.";
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
        }
        storeMetadata(metadata);
        validate();
    });
}

Result BufferScalerFactory::setParameters(const MetaElementPtr& parameters)
{
    // Any non-null element is refused before anything is stored, so the stored parameters stay as
    // they were.
    if (parameters) {
        return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeUnknownError,
                                          "BufferScaler doesn't know any parameters.");
    }
    // A null element stores an empty pointer and succeeds without a call to validate.
    storeParameters({});
    return Result::success();
}

Result BufferScalerFactory::getOutputCapability(uint64_t index, MetaElementPtr& capability)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Only index 0 exists. Any other index throws IndexOutOfBounds, which guardInterfaceCall
        // turns into the returned Result.
        if (index != 0) {
            throw Result(QuorImageSdk::ResultCodeIndexOutOfBounds,
                         outputCapabilityIndexMessage(traits(), index).c_str());
        }
        capability = outputDescriptor();
    });
}

BufferScalerFactory::MetaElementPtr BufferScalerFactory::describeOutput(const MetaElementPtr& metadata,
                                                                        const MetaElementPtr& parameters)
{
    // The config is built only for its checks. Its constructor throws on an unsupported format, a
    // missing size or a missing colour space, and none of its values are used here.
    BufferScalerConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters)};
    // Properties are removed from the result of clone, not from metadata itself.
    MetaElementPtr output = metadata->clone(nullptr);
    // Each entry is a function that returns the key name and is called at removal time. Keys the
    // descriptor lacks are passed to removeProperty as well.
    for (const auto key : kDroppedKeys) {
        output->removeProperty(key());
    }
    return output;
}

} // namespace QuorImageSdkTransforms::Common::BufferScaler
