/*
 * Provides the identifier that interfaceCast matches, so asCudaCommandQueueProvider can narrow a
 * platform queue to its stream and device.
 */
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

namespace QuorImageSdkTransforms::Cuda {

const QuorImageSdk::Types::UUID& ICudaCommandQueueProvider::interfaceId()
{
    // Built once, on the first call.
    static const QuorImageSdk::Types::UUID id("bf142919-b65c-4dea-b74a-958e92b56514");
    return id;
}

ICudaCommandQueueProvider* asCudaCommandQueueProvider(QuorImageSdk::Platform::ICommandQueueProvider* queue) noexcept
{
    return QuorImageSdk::interfaceCast<ICudaCommandQueueProvider>(queue);
}

} // namespace QuorImageSdkTransforms::Cuda
