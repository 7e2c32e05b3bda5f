#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"

#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::BufferConversion {

using QuorImageSdk::Result;

BufferConversionFactory::BufferConversionFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::BufferConversion))
{
}

Result BufferConversionFactory::getOutputCapability(uint64_t index, MetaElementPtr& capability)
{
    if (index != 0) {
        return Result(QuorImageSdk::ResultCodeIndexOutOfBounds, outputCapabilityIndexMessage(traits(), index).c_str());
    }
    capability = outputDescriptor();
    return Result::success();
}

Result BufferConversionFactory::createTransform(
    QuorImageSdk::Metadata::IMetaElement* capability,
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>& transform)
{
    if (!outputDescriptor()) {
        return Result(QuorImageSdk::ResultCodeInvalidState, "BufferConversion: invalid state");
    }
    return TransformFactoryBase::createTransform(capability, transform);
}

BufferConversionFactory::MetaElementPtr BufferConversionFactory::describeOutput(const MetaElementPtr& metadata,
                                                                                const MetaElementPtr& parameters)
{
    const BufferConversionConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters), false};
    return config.makeOutputDescriptor();
}

// Without parameters there is nothing to validate, and the status stays as it is.
bool BufferConversionFactory::readyToValidate()
{
    return static_cast<bool>(parameters());
}

} // namespace QuorImageSdkTransforms::Common::BufferConversion
