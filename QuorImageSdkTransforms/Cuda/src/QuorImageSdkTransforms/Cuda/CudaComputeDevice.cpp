/*
 * Implements the CUDA compute device for one index. Properties are read once at construction,
 * streams are created under a device guard, and allocators are created optionally wrapped in a
 * block cache. Each interface call runs inside guardInterfaceCall, so exceptions leave as Results.
 */
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/CachedMemoryAllocator.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
#include "QuorImageSdkTransforms/Cuda/CudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"
#include "QuorImageSdkTransforms/Cuda/CudaMemoryAllocator.h"
#include "QuorImageSdkTransforms/Cuda/CudaPinnedHostMemoryAllocator.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryAllocator;

namespace {

// The plain allocator for cacheSize 0, else that allocator behind a block cache.
Result storeAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>&& plain, SharedPtr<IMemoryAllocator>& allocator)
{
    // A cacheSize of 0 returns the plain allocator unwrapped; any other size puts a cache of that
    // many bytes in front of it.
    if (cacheSize == 0) {
        allocator = std::move(plain);
    } else {
        allocator =
            SharedPtr<IMemoryAllocator>(new QuorImageSdk::Platform::CachedMemoryAllocator(cacheSize, std::move(plain)));
    }
    // Always success: the only failures here are exceptions from allocation, which the guarding
    // call turns into Results.
    return Result::success();
}

} // namespace

CudaComputeDevice::CudaComputeDevice(int deviceIndex)
    : m_deviceIndex(deviceIndex)
{
    // Queried once; getName returns a pointer into this record, valid for as long as the device
    // exists.
    const cudaError_t queried = cudaGetDeviceProperties(&m_properties, deviceIndex);
    if (queried != cudaSuccess) {
        // Whatever the failed query left is not a name. The failure is logged here: taken off the
        // thread, so that a later launch check does not report it again.
        cudaGetLastError();
        m_properties = cudaDeviceProp{};
        QuorImageSdk::logLine(QuorImageSdk::LogLevel::Error, "cudaGetDeviceProperties failed for cuda device '",
                              deviceIndex, "' with error: ", cudaGetErrorName(queried), ".");
    }
}

void CudaComputeDevice::destroy()
{
    delete this;
}

void* CudaComputeDevice::forwardQuery(QuorImageSdk::Platform::IForwardedQuery& object)
{
    return object.query();
}

const QuorImageSdk::Types::UUID& CudaComputeDevice::getPlatformId() const
{
    return QuorImageSdk::Platform::cudaPlatformId();
}

const char* CudaComputeDevice::getName() const
{
    return m_properties.name;
}

Result CudaComputeDevice::createCommandQueueProvider(SharedPtr<ICommandQueueProvider>& queue)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        cudaStream_t stream = nullptr;
        {
            // The guard covers only stream creation, so the thread's current device is restored
            // before the provider is made.
            const CudaDeviceGuard guard(m_deviceIndex);
            const cudaError_t created = cudaStreamCreate(&stream);
            if (created != cudaSuccess) {
                // Reported here: taken off the thread, so that a later launch check does not report it again.
                cudaGetLastError();
                return Result(QuorImageSdk::ResultCodeUnknownError,
                              withCudaError("Error creating cuda stream: ", created).c_str());
            }
        }
        // If allocating the provider throws, the new stream is destroyed before rethrowing, and
        // queue keeps its old value.
        CudaCommandQueueProvider* provider = nullptr;
        try {
            provider = new CudaCommandQueueProvider(stream, m_deviceIndex);
        } catch (...) {
            checkCleanUpCall(cudaStreamDestroy(stream), "Error destroying cuda stream: ");
            throw;
        }
        // From here the provider owns the stream and destroys it with itself.
        queue = SharedPtr<ICommandQueueProvider>(provider);
        return Result::success();
    });
}

Result CudaComputeDevice::createMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // The allocator is given the device index, not this object, so it does not depend on this
        // device staying alive.
        return storeAllocator(cacheSize, SharedPtr<IMemoryAllocator>(new CudaMemoryAllocator(m_deviceIndex)),
                              allocator);
    });
}

Result CudaComputeDevice::createPinnedHostMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Pinned host memory is not tied to a device index.
        return storeAllocator(cacheSize, SharedPtr<IMemoryAllocator>(new CudaPinnedHostMemoryAllocator()), allocator);
    });
}

} // namespace QuorImageSdkTransforms::Cuda
