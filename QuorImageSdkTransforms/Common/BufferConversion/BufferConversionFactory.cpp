#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionFactory.h"

#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::BufferConversion {

using QuorImageSdk::Result;

BufferConversionFactory::BufferConversionFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::BufferConversion))
{
}

Result BufferConversionFactory::setParameters(const MetaElementPtr& parameters)
{
    // A null element is stored as it is; with a descriptor stored, the validation refuses it
    // ("Missing parameters.", 8) and the factory turns invalid.
    // Guarded: the copy of a failure takes memory.
    return QuorImageSdk::guardInterfaceCall([&] {
        m_validatingParameters = true;
        Result result = TransformFactoryBase::setParameters(parameters);
        m_validatingParameters = false;
        return result;
    });
}

Result BufferConversionFactory::getOutputCapability(uint64_t index, MetaElementPtr& capability)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (index != 0) {
            throw Result(QuorImageSdk::ResultCodeIndexOutOfBounds,
                         outputCapabilityIndexMessage(traits(), index).c_str());
        }
        capability = outputDescriptor();
    });
}

Result BufferConversionFactory::createTransform(
    QuorImageSdk::Metadata::IMetaElement* capability,
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>& transform)
{
    if (!outputDescriptor()) {
        return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeInvalidState, "BufferConversion: invalid state");
    }
    return TransformFactoryBase::createTransform(capability, transform);
}

BufferConversionFactory::MetaElementPtr BufferConversionFactory::describeOutput(const MetaElementPtr& metadata,
                                                                                const MetaElementPtr& parameters)
{
    const BufferConversionConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters), false};
    return config.makeOutputDescriptor();
}

// A descriptor without parameters is not validated, and the status stays as it is.
bool BufferConversionFactory::readyToValidate()
{
    return m_validatingParameters || static_cast<bool>(parameters());
}

} // namespace QuorImageSdkTransforms::Common::BufferConversion
