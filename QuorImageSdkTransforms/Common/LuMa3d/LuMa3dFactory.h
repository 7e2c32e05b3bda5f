#pragma once

#include "QuorImageSdkTransforms/Common/TransformFactoryBase.h"

namespace QuorImageSdkTransforms::Common::LuMa3d {

// The factory of the LuMa3d colour pipeline. It has no default parameters: it is valid once a
// descriptor and a parameter element are set and the configuration builds from them, and
// reports ResultCodeInvalidValue "Missing Metadata or Parameters" while either is missing. setMetadata checks
// the descriptor against its schema and takes RGB and monochrome float pictures only;
// setParameters checks the sizes of the tables before it stores the element unchanged. The
// output descriptor is the input descriptor itself. createTransform takes any capability and
// weighs the abstraction by the stages the parameters carry.
class LuMa3dFactory final : public TransformFactoryBase {
public:
    explicit LuMa3dFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder);

    QuorImageSdk::Result setMetadata(const MetaElementPtr& metadata) override;
    QuorImageSdk::Result setParameters(const MetaElementPtr& parameters) override;

protected:
    MetaElementPtr describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters) override;
    bool selectsOutput(const QuorImageSdk::Metadata::IMetaElement& capability) override;
    int32_t weightFor(const QuorImageSdk::Metadata::IMetaElement& capability) override;
};

// Checks a LuMa3d parameter element: a "lut3d" of N x N x N triples with N at least 1, 1D LUTs
// of 65536 or 75367 values for each channel, a matrix of 9 values. Throws ResultCodeInvalidFormat naming what
// is wrong.
void checkLuMa3dParameters(const QuorImageSdk::Metadata::IMetaElement& parameters);

} // namespace QuorImageSdkTransforms::Common::LuMa3d
