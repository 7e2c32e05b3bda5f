/*
 * Builds the factory of the QUORCORE reconstruction and describes its output by building a
 * geometry-only configuration; any refusal of that configuration propagates as a thrown Result.
 */
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionFactory.h"

#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"

#include <utility>

namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction {

QuorcoreReconstructionFactory::QuorcoreReconstructionFactory(
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::QuorcoreReconstruction))
{
}

QuorcoreReconstructionFactory::MetaElementPtr
QuorcoreReconstructionFactory::describeOutput(const MetaElementPtr& metadata, const MetaElementPtr& parameters)
{
    // false skips reading filters from the image core, so only the window is computed; the
    // constructor takes rvalues, hence the temporary pointers made from the caller's.
    const QuorcoreReconstructionConfig config(MetaElementPtr(metadata), MetaElementPtr(parameters), false);
    return config.createOutputDescriptor();
}

} // namespace QuorImageSdkTransforms::Common::QuorcoreReconstruction
