/*
 * Hands out page-locked host memory from cudaHostAlloc, wrapped in aligned blocks that report the
 * CPU platform. allocate and both pitched forms all end in allocateAligned, the pitched ones with
 * tightly packed rows. An alignment is met by asking for extra slack bytes and recording the
 * offset from the returned base to the first aligned address. Exceptions become Results through
 * guardInterfaceCall, and CUDA errors returned as Results are also cleared from the thread.
 */
#include "QuorImageSdkTransforms/Cuda/CudaPinnedHostMemoryAllocator.h"

#include "QuorImageSdk/Platform/AlignedMemoryBlock.h"
#include "QuorImageSdk/Platform/HostAllocation.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"

#include <cuda_runtime.h>

#include <string>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeMemoryAccessError;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

using PinnedBlock = QuorImageSdk::Platform::AlignedMemoryBlock<CudaPinnedHostMemoryAllocator::Impl>;

// The size is 128-bit so that the true product of an overflowing pitched request can still be
// printed in full.
Result hostAllocationFailed(unsigned __int128 size, cudaError_t error)
{
    const std::string message = "Couldn't allocate Cuda host memory of size " +
                                QuorImageSdk::Platform::decimalByteCount(size) + ": " + cudaGetErrorName(error);
    return Result(ResultCodeMemoryAccessError, message.c_str());
}

} // namespace

Result CudaPinnedHostMemoryAllocator::Impl::free(void* base) noexcept
{
    const cudaError_t freed = cudaFreeHost(base);
    if (freed != cudaSuccess) {
        // Reported by the result: taken off the thread, so that a later launch check does not report it again.
        cudaGetLastError();
        return Result(ResultCodeMemoryAccessError, withCudaError("Error freeing Cuda host memory: ", freed).c_str());
    }
    return Result::success();
}

CudaPinnedHostMemoryAllocator::CudaPinnedHostMemoryAllocator()
    : m_impl(std::make_shared<Impl>())
{
}

void CudaPinnedHostMemoryAllocator::destroy()
{
    // The destructor is private, so destroy is the only way to end the allocator; blocks keep Impl
    // alive through their own shared pointer.
    delete this;
}

const QuorImageSdk::Types::UUID& CudaPinnedHostMemoryAllocator::getPlatformId() const
{
    // Reporting the CPU platform makes the transfers treat these blocks as host memory.
    return QuorImageSdk::Platform::cpuPlatformId();
}

Result CudaPinnedHostMemoryAllocator::allocate(uint64_t size, SharedPtr<IMemoryBlock>& block)
{
    return allocateAligned(size, 1, block);
}

Result CudaPinnedHostMemoryAllocator::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        const Result checked = QuorImageSdk::Platform::checkAllocAlignment(alignment);
        if (!checked.isSuccess()) {
            return checked;
        }
        const uint64_t effective = QuorImageSdk::Platform::alignmentToPlace(alignment);
        uint64_t bytes = 0;
        // The slack lets an aligned start lie anywhere in the first effective bytes: size 100 with
        // effective 64 asks for 163 bytes, and an offset of at most 63 still leaves 100. Overflow
        // is reported without calling the runtime.
        if (__builtin_add_overflow(size, effective - 1, &bytes)) {
            return hostAllocationFailed(size, cudaErrorMemoryAllocation);
        }
        void* base = nullptr;
        // cudaHostAllocPortable makes the memory pinned for every CUDA context, not only the
        // current one.
        const cudaError_t allocated = cudaHostAlloc(&base, bytes, cudaHostAllocPortable);
        if (allocated != cudaSuccess) {
            // Reported here: taken off the thread, so that a later launch check does not report it again.
            cudaGetLastError();
            return hostAllocationFailed(size, allocated);
        }
        const size_t offset = QuorImageSdk::Platform::alignmentOffset(base, effective);
        PinnedBlock* created = nullptr;
        try {
            // The block takes the shared Impl, which frees the memory, so the block can outlive
            // the allocator.
            created = new PinnedBlock(m_impl->shared_from_this(), base, size, offset);
        } catch (...) {
            // Pinned memory that no block could be made for is freed at once, a failure there only
            // logged, and the exception rethrown to guardInterfaceCall.
            checkCleanUpCall(cudaFreeHost(base), "Error freeing Cuda host memory: ");
            throw;
        }
        // block is written only on success; every failure above leaves it unchanged.
        block = SharedPtr<IMemoryBlock>(created);
        return Result::success();
    });
}

Result CudaPinnedHostMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                                      SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        uint64_t bytes = 0;
        if (__builtin_mul_overflow(widthBytes, height, &bytes)) {
            // The exact product is passed in 128 bits for the message: 2^33 by 2^32 reports 2^65
            // bytes rather than a wrapped value.
            return hostAllocationFailed(static_cast<unsigned __int128>(widthBytes) * height, cudaErrorMemoryAllocation);
        }
        // Rows are packed without padding, so the pitch handed back equals widthBytes.
        const Result result = allocateAligned(bytes, 1, block);
        if (result.isSuccess()) {
            pitch = widthBytes;
        }
        return result;
    });
}

Result CudaPinnedHostMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                                      uint64_t& offset, SharedPtr<IMemoryBlock>& block)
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

Result CudaPinnedHostMemoryAllocator::free()
{
    return QuorImageSdk::guardInterfaceCall(
        [] { return Result(QuorImageSdk::ResultCodeUnknownError, "free must never be called"); });
}

Result CudaPinnedHostMemoryAllocator::clearCache()
{
    return Result::success();
}

} // namespace QuorImageSdkTransforms::Cuda
