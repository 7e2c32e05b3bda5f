#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::Debayer {

// The debayer's factory: validates by building a DebayerConfig, after checking that the input
// carries the overscan the method needs around its display window. The overscan and alignment
// parameters are not the caller's to choose: they follow the method.
class DebayerFactory final : public TransformFactoryBase {
public:
    explicit DebayerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
    // ResultCodeInvalidState when the stored picture does not hold the required overscan around the display
    // window.
    void preCheck(const QuorImageSdk::Metadata::IMetaElement& metadata) override;
    // Sets the overscan and alignment keys: 0, 0, 4, 4 for "proxy4x4", else 6, 6, 2, 2.
    void adjustParameters(QuorImageSdk::Metadata::IMetaElement& merged) override;
};

} // namespace QuorImageSdkTransforms::Common::Debayer
