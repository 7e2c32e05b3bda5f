#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {

// The factory of the QUORCORE reconstruction. Validation builds the configuration without the
// image core; its output capability is the RGB float picture of the output window
// (QuorcoreReconstructionConfig::createOutputDescriptor). A base image that is not half the
// picture (ResultCodeInvalidFormat) is returned and leaves the status as it was; a window the reconstruction
// cannot develop (ResultCodeInvalidState) becomes the status.
class QuorcoreReconstructionFactory final : public TransformFactoryBase {
public:
    explicit QuorcoreReconstructionFactory(
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
};

} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
