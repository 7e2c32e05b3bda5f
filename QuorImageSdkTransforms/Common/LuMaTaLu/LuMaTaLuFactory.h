#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

#include <vector>

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

// The factory of the LuMaTaLu transform: takes debayered float pictures (RGB or monochrome),
// refuses an unknown "inputLut" before storing the parameters, and validates by building a
// LuMaTaLuConfig. It offers one or two output capabilities (the clip's transfer curve and, for
// non-Gen3 clips without an override, the other one); a created transform carries the chosen
// capability's curve as its "transferCurveOverride".
class LuMaTaLuFactory final : public TransformFactoryBase {
public:
    explicit LuMaTaLuFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result getOutputCapability(uint64_t index, MetaElementPtr& capability) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
    MetaElementPtr effectiveParameters(const MetaElementPtr& given) override;
    bool selectsOutput(const QuorImageSdk::Metadata::IMetaElement& capability) override;
    MetaElementPtr parametersFor(const QuorImageSdk::Metadata::IMetaElement& capability) override;

private:
    // The capabilities of the last validation that passed; the first is the base's output
    // descriptor, so they count only while the factory is valid.
    std::vector<MetaElementPtr> m_capabilities;
};

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
