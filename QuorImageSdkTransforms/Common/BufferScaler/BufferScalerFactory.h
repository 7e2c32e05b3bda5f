#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::BufferScaler {

// The factory of the in-place buffer scaler. It takes no parameters: a null element is the only
// one it accepts. setMetadata refuses a format the scaler cannot scale before it stores the
// descriptor, and output capability 0 is always there to ask for, null while the factory is not
// valid. The output descriptor is the input's without the crop and base-image properties.
class BufferScalerFactory final : public TransformFactoryBase {
public:
    explicit BufferScalerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;
    QuorImageSdk::Result getOutputCapability(uint64_t index, MetaElementPtr& capability) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
};

} // namespace QuorImageSdkTransforms::Common::BufferScaler
