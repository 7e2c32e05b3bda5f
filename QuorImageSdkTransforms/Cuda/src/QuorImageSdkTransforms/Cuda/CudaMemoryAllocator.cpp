#include "QuorImageSdkTransforms/Cuda/CudaMemoryAllocator.h"

#include "QuorImageSdk/Platform/MemoryBlock.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"

#include <cuda_runtime.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeMemoryAccessError;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

using DeviceBlock = QuorImageSdk::Platform::MemoryBlock<CudaMemoryAllocator::Impl>;

Result memoryError(const std::string& message)
{
    return Result(ResultCodeMemoryAccessError, message.c_str());
}

// Hands the memory to a new block, which frees it when its last reference goes; memory that no
// block could be made for is freed at once.
SharedPtr<IMemoryBlock> makeBlock(void* data, CudaMemoryAllocator::Impl& impl, size_t size)
{
    DeviceBlock* created = nullptr;
    try {
        created = new DeviceBlock(data, impl.shared_from_this(), size);
    } catch (...) {
        impl.free(data);
        throw;
    }
    return SharedPtr<IMemoryBlock>(created);
}

} // namespace

const QuorImageSdk::Types::UUID& CudaMemoryAllocator::Impl::platformId()
{
    return QuorImageSdk::Platform::cudaPlatformId();
}

Result CudaMemoryAllocator::Impl::free(void* data) noexcept
{
    // A block's destruction must not fail: when its device cannot be selected, the memory is
    // freed from the current device (device addresses are unified) and the failure reported.
    std::string guardFailure;
    std::optional<CudaDeviceGuard> guard;
    try {
        guard.emplace(m_deviceIndex);
    } catch (const std::exception& failure) {
        guardFailure = failure.what();
    }
    const cudaError_t freed = cudaFree(data);
    guard.reset();
    std::string message = guardFailure;
    if (freed != cudaSuccess) {
        // Reported by the result: taken off the thread, so that a later launch check does not report it again.
        cudaGetLastError();
        message += (message.empty() ? "" : "; ") + withCudaError("Error freeing Cuda memory: ", freed);
    }
    return message.empty() ? Result::success() : memoryError(message);
}

CudaMemoryAllocator::CudaMemoryAllocator(int deviceIndex)
    : m_impl(std::make_shared<Impl>(deviceIndex))
{
}

void CudaMemoryAllocator::destroy()
{
    delete this;
}

const QuorImageSdk::Types::UUID& CudaMemoryAllocator::getPlatformId() const
{
    return Impl::platformId();
}

Result CudaMemoryAllocator::allocate(uint64_t size, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        void* data = nullptr;
        {
            const CudaDeviceGuard guard(m_impl->deviceIndex());
            const cudaError_t allocated = cudaMalloc(&data, size);
            if (allocated != cudaSuccess) {
                // Reported here: taken off the thread, so that a later launch check does not report it again.
                cudaGetLastError();
                return memoryError(withCudaError("Couldn't allocate Cuda memory: ", allocated));
            }
        }
        block = makeBlock(data, *m_impl, size);
        return Result::success();
    });
}

Result CudaMemoryAllocator::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (alignment > 1) {
            const std::string message =
                "CudaMemoryAllocator does not support alignment '" + std::to_string(alignment) + "'.";
            return Result(QuorImageSdk::ResultCodeOperationNotSupported, message.c_str());
        }
        return allocate(size, block);
    });
}

Result CudaMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                            SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        void* data = nullptr;
        size_t chosenPitch = 0;
        {
            const CudaDeviceGuard guard(m_impl->deviceIndex());
            const cudaError_t allocated = cudaMallocPitch(&data, &chosenPitch, widthBytes, height);
            if (allocated != cudaSuccess) {
                cudaGetLastError();
                return memoryError(withCudaError("Couldn't allocate pitched Cuda memory: ", allocated));
            }
        }
        block = makeBlock(data, *m_impl, height * chosenPitch);
        pitch = chosenPitch;
        return Result::success();
    });
}

Result CudaMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                            SharedPtr<IMemoryBlock>& block)
{
    // Guarded: the copy of a failure takes memory.
    return QuorImageSdk::guardInterfaceCall([&] {
        Result result = allocatePitched(widthBytes, height, pitch, block);
        if (result.isSuccess()) {
            offset = 0;
        }
        return result;
    });
}

Result CudaMemoryAllocator::free()
{
    return QuorImageSdk::guardInterfaceCall(
        [] { return Result(QuorImageSdk::ResultCodeUnknownError, "free must never be called"); });
}

Result CudaMemoryAllocator::clearCache()
{
    return Result::success();
}

} // namespace QuorImageSdkTransforms::Cuda
