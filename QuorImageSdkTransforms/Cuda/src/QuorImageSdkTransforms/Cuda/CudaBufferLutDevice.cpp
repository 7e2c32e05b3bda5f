/*
 * Builds a table uploader for the CUDA device behind a queue. It makes a compute device for that
 * index, plus a device allocator and a pinned-host allocator of the same cacheSize. The device and
 * device allocator go to the generic uploader, and the host allocator stays here for staging.
 */
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"

#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

// Maps a queue to its CUDA device index, throwing for any queue that is not a CUDA queue.
int cudaDeviceOf(QuorImageSdk::Platform::ICommandQueueProvider& queue)
{
    const ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
    if (!cudaQueue) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "Invalid 'processingQueueProvider' type.");
    }
    return cudaQueue->getDeviceIndex();
}

} // namespace

CudaBufferLutDevice::CudaBufferLutDevice(QuorImageSdk::Platform::ICommandQueueProvider& queue, size_t cacheSize)
    : m_deviceIndex(cudaDeviceOf(queue))
{
    // The compute device is created here just to make allocators; it holds no CUDA resource of its
    // own.
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> device(new CudaComputeDevice(m_deviceIndex));
    SharedPtr<IMemoryAllocator> deviceAllocator;
    // A failed Result becomes an exception, so a half-built object never escapes.
    QuorImageSdk::throwIfFailed(device->createMemoryAllocator(cacheSize, deviceAllocator));
    QuorImageSdk::throwIfFailed(device->createPinnedHostMemoryAllocator(cacheSize, m_hostAllocator));
    // Both the device and its allocator are moved into the uploader, which keeps them alive for
    // later uploads.
    m_impl = std::make_unique<Common::GenericLutDevice>(std::move(device), std::move(deviceAllocator));
}

CudaBufferLutDevice::~CudaBufferLutDevice() = default;

Result CudaBufferLutDevice::upload(QuorImageSdk::Platform::ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> source,
                                   SharedPtr<IMemoryBlock>& destination, const std::vector<size_t>& dims,
                                   std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive)
{
    // Forwards unchanged to the generic uploader.
    return m_impl->upload(queue, std::move(source), destination, dims, keepAlive);
}

} // namespace QuorImageSdkTransforms::Cuda
