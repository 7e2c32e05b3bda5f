/*
 * Wraps a stream and its device index. The provider is released only through destroy, because the
 * destructor is private, and releasing it destroys the stream.
 */
#include "QuorImageSdkTransforms/Cuda/CudaCommandQueueProvider.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"

namespace QuorImageSdkTransforms::Cuda {

CudaCommandQueueProvider::CudaCommandQueueProvider(cudaStream_t stream, int deviceIndex) noexcept
    : m_stream(stream)
    , m_deviceIndex(deviceIndex)
{
}

// The stream is destroyed without selecting its device; a failure leaves nothing to do but to
// log it.
CudaCommandQueueProvider::~CudaCommandQueueProvider()
{
    checkCleanUpCall(cudaStreamDestroy(m_stream), "Error destroying cuda stream: ");
}

void CudaCommandQueueProvider::destroy()
{
    // This is the only way to release the provider, and it runs the destructor that destroys the
    // stream.
    delete this;
}

const QuorImageSdk::Types::UUID& CudaCommandQueueProvider::getInterfaceId() const
{
    return interfaceId();
}

const QuorImageSdk::Types::UUID& CudaCommandQueueProvider::getPlatformId() const
{
    // Every CUDA queue reports the same platform id, regardless of its device.
    return QuorImageSdk::Platform::cudaPlatformId();
}

cudaStream_t CudaCommandQueueProvider::getStream() const
{
    return m_stream;
}

int CudaCommandQueueProvider::getDeviceIndex() const
{
    return m_deviceIndex;
}

} // namespace QuorImageSdkTransforms::Cuda
