#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::BufferConversion {

// The factory of the buffer conversion. It has no default parameters: the given element is
// taken as it is, null included. A descriptor alone is not validated; parameters, a null element
// too, are validated against a stored descriptor, so a null element makes the factory invalid.
// Output capability 0 is always there to ask for, null while the factory is not valid; the
// output descriptor is the input's in the target pixel format.
class BufferConversionFactory final : public TransformFactoryBase {
public:
    explicit BufferConversionFactory(
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;
    QuorImageSdk::Result getOutputCapability(uint64_t index, MetaElementPtr& capability) override;
    QuorImageSdk::Result
    createTransform(QuorImageSdk::Metadata::IMetaElement* capability,
                    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformAbstraction>& transform) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
    bool readyToValidate() override;

private:
    // Set while setParameters validates, which it does with a null element too.
    bool m_validatingParameters = false;
};

} // namespace QuorImageSdkTransforms::Common::BufferConversion
