/*
 * Provides the identifier that interfaceCast matches, so asCudaTaskFuture can narrow a platform
 * future to its CUDA event.
 */
#include "QuorImageSdkTransforms/Cuda/ICudaTaskFuture.h"

namespace QuorImageSdkTransforms::Cuda {

const QuorImageSdk::Types::UUID& ICudaTaskFuture::interfaceId()
{
    // Built once, on the first call.
    static const QuorImageSdk::Types::UUID id("cf23a826-29a8-4611-bd48-6a31cea5fc0c");
    return id;
}

ICudaTaskFuture* asCudaTaskFuture(QuorImageSdk::Platform::ITaskFuture* future) noexcept
{
    return QuorImageSdk::interfaceCast<ICudaTaskFuture>(future);
}

} // namespace QuorImageSdkTransforms::Cuda
