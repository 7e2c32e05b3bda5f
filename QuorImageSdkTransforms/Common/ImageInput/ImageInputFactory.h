#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::ImageInput {

// The factory of the transform that unpacks stored RAW frames: it validates by building an
// ImageInputConfig and offers that configuration's output descriptor.
class ImageInputFactory final : public TransformFactoryBase {
public:
    explicit ImageInputFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
};

} // namespace QuorImageSdkTransforms::Common::ImageInput
