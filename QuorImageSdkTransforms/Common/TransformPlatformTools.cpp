/*
 * Supplies default platform operations for platforms with no per-thread device state, whose queues
 * have finished their work when handed over.
 */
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

QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
TransformPlatformTools::prepareSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue)
{
    // The future is made now from the queue's current work, which is why recordSampleFuture below
    // can do nothing.
    return createSampleFuture(queue);
}

QuorImageSdk::Result TransformPlatformTools::recordSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider*,
                                                                QuorImageSdk::Platform::ITaskFuture*)
{
    return QuorImageSdk::Result::success();
}

} // namespace QuorImageSdkTransforms::Common
