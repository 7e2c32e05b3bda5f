#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::UserDeadPixel {

// The factory of the user dead-pixel correction. It has no default parameters: it is valid once
// a 16-bit Bayer or monochrome descriptor and parameters with a "userPixelMask" are set and
// every marked pixel has a usable neighbour, and reports ResultCodeInvalidValue "Missing Metadata or
// Parameters" while either element is missing. The output descriptor is the input descriptor
// itself: only sample values change.
class UserDeadPixelFactory final : public TransformFactoryBase {
public:
    explicit UserDeadPixelFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
};

} // namespace QuorImageSdkTransforms::Common::UserDeadPixel
