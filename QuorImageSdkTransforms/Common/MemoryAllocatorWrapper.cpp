/*
 * Forwards every allocation to the borrowed allocator and, through record, keeps a shared
 * reference to each block that came back with success, in call order, until takeRecordedBlocks
 * moves the list out. Freeing and cache clearing are refused with a thrown Result instead of being
 * forwarded.
 */
#include "QuorImageSdkTransforms/Common/MemoryAllocatorWrapper.h"

#include <utility>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;

MemoryAllocatorWrapper::MemoryAllocatorWrapper(QuorImageSdk::Platform::IMemoryAllocator& allocator) noexcept
    : m_allocator(allocator)
{
}

void MemoryAllocatorWrapper::destroy()
{
    // Deleting the object destroys m_blocks, which drops the references it still holds.
    delete this;
}

const QuorImageSdk::Types::UUID& MemoryAllocatorWrapper::getPlatformId() const
{
    return m_allocator.getPlatformId();
}

Result MemoryAllocatorWrapper::allocate(uint64_t size, SharedPtr<IMemoryBlock>& block)
{
    // record hands back the wrapped allocator's Result unchanged, so callers see the same success
    // or failure as they would without the wrapper.
    return record(m_allocator.allocate(size, block), block);
}

Result MemoryAllocatorWrapper::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return record(m_allocator.allocateAligned(size, alignment, block), block);
}

Result MemoryAllocatorWrapper::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                               SharedPtr<IMemoryBlock>& block)
{
    return record(m_allocator.allocatePitched(widthBytes, height, pitch, block), block);
}

Result MemoryAllocatorWrapper::allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                               SharedPtr<IMemoryBlock>& block)
{
    return record(m_allocator.allocatePitched(widthBytes, height, pitch, offset, block), block);
}

Result MemoryAllocatorWrapper::free()
{
    // The throw means no call through the wrapper ever reaches the wrapped allocator's free.
    throw Result(QuorImageSdk::ResultCodeUnknownError, "MemoryAllocatorWrapper: free() is never supposed to be called");
}

Result MemoryAllocatorWrapper::clearCache()
{
    throw Result(QuorImageSdk::ResultCodeUnknownError,
                 "MemoryAllocatorWrapper: clearCache() is never supposed to be called");
}

std::vector<SharedPtr<IMemoryBlock>> MemoryAllocatorWrapper::takeRecordedBlocks() noexcept
{
    // The exchange leaves m_blocks empty, so a second call with no allocations in between returns
    // an empty list.
    return std::exchange(m_blocks, {});
}

Result MemoryAllocatorWrapper::record(const Result& result, const SharedPtr<IMemoryBlock>& block)
{
    if (result.isSuccess()) {
        // A failed allocation is not recorded, so the list never holds the block of a call that
        // failed.
        m_blocks.push_back(block);
    }
    return result;
}

} // namespace QuorImageSdkTransforms::Common
