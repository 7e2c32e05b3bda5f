#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

namespace QuorImageSdkTransforms::Common {

TransformPlatformTools::TransformPlatformTools(const QuorImageSdk::Types::UUID* platformId)
    : m_platformId(platformId)
{
}

TransformPlatformTools::~TransformPlatformTools() = default;

void TransformPlatformTools::activateDevice(QuorImageSdk::Platform::ICommandQueueProvider*) {}

QuorImageSdk::Result TransformPlatformTools::synchronize(QuorImageSdk::Platform::ICommandQueueProvider*)
{
    return QuorImageSdk::Result::success();
}

} // namespace QuorImageSdkTransforms::Common
