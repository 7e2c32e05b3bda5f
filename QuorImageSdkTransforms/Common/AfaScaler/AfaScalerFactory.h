#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::AfaScaler {

// The factory of the AfaScaler transform. It takes developed RGB or monochrome float pictures;
// its output capability is the picture at the output size (AfaScalerConfig::makeOutputDescriptor).
// Unlike the common factory it drops its output capability at the start of setMetadata and
// setParameters, so that a call refused before validation leaves it invalid with the previous
// status, and it refuses a picture of another pixel format without storing it.
class AfaScalerFactory final : public TransformFactoryBase {
public:
    explicit AfaScalerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
};

} // namespace QuorImageSdkTransforms::Common::AfaScaler
