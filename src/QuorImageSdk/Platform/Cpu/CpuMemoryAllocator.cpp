/*
 * Allocates plain heap memory with malloc and returns it as AlignedMemoryBlock objects that point
 * to an aligned byte inside a padded allocation. Each block holds a shared reference to Impl,
 * whose free returns the memory with std::free, so blocks can outlive the allocator. allocate and
 * both pitched forms end in allocateAligned.
 */
#include "QuorImageSdk/Platform/Cpu/CpuMemoryAllocator.h"

#include "QuorImageSdk/Platform/AlignedMemoryBlock.h"
#include "QuorImageSdk/Platform/HostAllocation.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cstdlib>
#include <string>

namespace QuorImageSdk::Platform::Cpu {

namespace {

using Block = AlignedMemoryBlock<CpuMemoryAllocator::Impl>;

Result outOfMemory(unsigned __int128 requested)
{
    // The request is carried in 128 bits so that a size beyond 64 bits is quoted as it was asked
    // for.
    const std::string message = "Failed to allocate CPU memory block of size " + decimalByteCount(requested) + ".";
    return Result(ResultCodeMemoryAccessError, message.c_str());
}

} // namespace

Result CpuMemoryAllocator::Impl::free(void* base) noexcept
{
    std::free(base);
    return Result::success();
}

CpuMemoryAllocator::CpuMemoryAllocator()
    : m_impl(std::make_shared<Impl>())
{
}

void CpuMemoryAllocator::destroy()
{
    delete this;
}

const Types::UUID& CpuMemoryAllocator::getPlatformId() const
{
    return cpuPlatformId();
}

Result CpuMemoryAllocator::allocate(uint64_t size, SharedPtr<IMemoryBlock>& block)
{
    return allocateAligned(size, 1, block);
}

Result CpuMemoryAllocator::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall([&] {
        const Result checked = checkAllocAlignment(alignment);
        if (!checked.isSuccess()) {
            return checked;
        }
        const uint64_t effective = alignmentToPlace(alignment);
        // Adding effective - 1 bytes guarantees an aligned address with size bytes after it: for
        // example, size 100 with an effective alignment of 64 asks for 163 bytes. The sum is done
        // in 128 bits so it cannot wrap, and it is compared with SIZE_MAX before malloc sees it.
        const unsigned __int128 requested = static_cast<unsigned __int128>(size) + (effective - 1);
        if (requested > SIZE_MAX) {
            return outOfMemory(requested);
        }
        void* base = std::malloc(static_cast<size_t>(requested));
        if (!base) {
            return outOfMemory(requested);
        }
        Block* created = nullptr;
        try {
            // shared_from_this returns a reference that shares ownership with m_impl, and the
            // block keeps it.
            created = new Block(m_impl->shared_from_this(), base, size, alignmentOffset(base, effective));
        } catch (...) {
            // If the block object cannot be created, the memory is returned before the exception
            // reaches the guard.
            std::free(base);
            throw;
        }
        block = SharedPtr<IMemoryBlock>(created);
        return Result::success();
    });
}

Result CpuMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                           SharedPtr<IMemoryBlock>& block)
{
    return guardInterfaceCall([&] {
        uint64_t bytes = 0;
        // A product past 64 bits is refused and quoted exactly in 128 bits. For example, width
        // 2^33 by height 2^32 reports 2^65 bytes.
        if (__builtin_mul_overflow(widthBytes, height, &bytes)) {
            return outOfMemory(static_cast<unsigned __int128>(widthBytes) * height);
        }
        const Result result = allocateAligned(bytes, 1, block);
        if (result.isSuccess()) {
            // Rows are packed with no padding, so the pitch equals the width. It is written only
            // on success.
            pitch = widthBytes;
        }
        return result;
    });
}

Result CpuMemoryAllocator::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                           SharedPtr<IMemoryBlock>& block)
{
    const Result result = allocatePitched(widthBytes, height, pitch, block);
    if (result.isSuccess()) {
        offset = 0;
    }
    return result;
}

Result CpuMemoryAllocator::free()
{
    return failedResult(ResultCodeUnknownError, "free must never be called");
}

Result CpuMemoryAllocator::clearCache()
{
    return Result::success();
}

} // namespace QuorImageSdk::Platform::Cpu
