#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::Denoise {

// The factory of the Denoise transform. Its parameters in force are always built afresh from the
// defaults, then the descriptor's noise-reduction strength as "factorK", then the caller's own
// element, later ones overriding earlier ones; the caller's element is kept unchanged so that a
// new descriptor does not lose it.
class DenoiseFactory final : public TransformFactoryBase {
public:
    explicit DenoiseFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;

protected:
    ~DenoiseFactory() override;

    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;

private:
    void rebuildParameters();

    MetaElementPtr m_callerParameters;
    MetaElementPtr m_metadataParameters;
};

} // namespace QuorImageSdkTransforms::Common::Denoise
