#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::PrepDebayer {

// The factory of the PrepDebayer transform: takes 16-bit Bayer pictures only, refuses an unknown
// "outputLut" before storing the parameters, and validates by building a PrepDebayerConfig.
class PrepDebayerFactory final : public TransformFactoryBase {
public:
    explicit PrepDebayerFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
    void preCheck(const QuorImageSdk::Metadata::IMetaElement& metadata) override;
    MetaElementPtr effectiveParameters(const MetaElementPtr& given) override;
};

} // namespace QuorImageSdkTransforms::Common::PrepDebayer
