/*
 * Tests MemoryBlockCache, which keeps blocks given back to it and hands them out again for
 * requests of the same size, alignment, pitch shape or allocator key. CountingAllocator numbers
 * its blocks from 1 and records calls, live blocks and the order of frees in a shared
 * AllocatorLog, so the tests can tell which block was reused or evicted. getCachedBytes counts
 * held blocks; getAllocatedBytes counts held and handed-out ones. The tests cover the byte limit
 * and eviction, retry after a failed call, zero-byte requests, pitched blocks, blocks outliving
 * their cache, and concurrent use.
 */
#include "QuorImageSdk/Platform/CachedMemoryAllocator.h"
#include "QuorImageSdk/Platform/Cpu/CpuMemoryAllocator.h"
#include "QuorImageSdk/Platform/MemoryBlockCache.h"
#include "QuorImageSdk/Platform/PlatformIds.h"

#include "CapturingLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QuorImageSdk::Platform {
namespace {

// What the fake allocator did, shared with its blocks so that it may outlive the allocator.
struct AllocatorLog {
    // Guards every field, since blocks are freed on whichever thread drops them.
    std::mutex mutex;
    int calls = 0;
    int live = 0;
    std::vector<int> freed; // block numbers in the order they were freed
};

class FakeBlock final : public IMemoryBlock {
public:
    FakeBlock(std::shared_ptr<AllocatorLog> log, int number, uint64_t size)
        : m_log(std::move(log))
        , m_number(number)
        , m_bytes(size)
    {
    }
    // Records the free before deleting itself; the destructor is private, so this is the only way
    // a block goes.
    void destroy() override
    {
        {
            std::lock_guard lock(m_log->mutex);
            --m_log->live;
            m_log->freed.push_back(m_number);
        }
        delete this;
    }
    const Types::UUID& getPlatformId() const override { return cpuPlatformId(); }
    uint64_t getSize() const override { return m_bytes.size(); }
    const void* data() const override { return m_bytes.data(); }
    void* data() override { return m_bytes.data(); }
    void* getNativeHandle() const override { return nullptr; }
    int number() const { return m_number; }

private:
    ~FakeBlock() = default;

    // Shared with the allocator, so a block freed after the allocator is gone still has a log to
    // write to.
    std::shared_ptr<AllocatorLog> m_log;
    int m_number;
    std::vector<char> m_bytes;
};

// Counts its calls and live blocks, numbers its blocks from 1, pads pitched rows to
// pitchPadding extra bytes with a fixed offset, and fails every call while failing is set.
class CountingAllocator final : public IMemoryAllocator {
public:
    void destroy() override { delete this; }
    const Types::UUID& getPlatformId() const override { return cpuPlatformId(); }
    Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) override { return make(size, block); }
    Result allocateAligned(uint64_t size, uint64_t, SharedPtr<IMemoryBlock>& block) override
    {
        return make(size, block);
    }
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           SharedPtr<IMemoryBlock>& block) override
    {
        uint64_t offset = 0;
        return allocatePitched(widthBytes, height, pitch, offset, block);
    }
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                           SharedPtr<IMemoryBlock>& block) override
    {
        // The block covers the padded pitch times the height, so with padding 28 a 100 x 10
        // request gets 128 x 10 = 1280 bytes.
        const Result result = make((widthBytes + pitchPadding) * height, block);
        // Pitch and offset are set only on success; a failed call leaves them as they were.
        if (result.isSuccess()) {
            pitch = widthBytes + pitchPadding;
            offset = pitchOffset;
        }
        return result;
    }
    Result free() override { return Result(1, "fake"); }
    Result clearCache() override { return Result::success(); }

    std::shared_ptr<AllocatorLog> log = std::make_shared<AllocatorLog>();
    std::atomic<bool> failing{false};
    uint64_t pitchPadding = 0;
    uint64_t pitchOffset = 0;

private:
    ~CountingAllocator() = default;

    Result make(uint64_t size, SharedPtr<IMemoryBlock>& block)
    {
        std::lock_guard lock(log->mutex);
        // The count rises under the lock even when the call fails, so failed calls are numbered
        // too and show up in the failure message.
        const int number = ++log->calls;
        if (failing) {
            return Result(ResultCodeMemoryAccessError, ("no memory, call " + std::to_string(number)).c_str());
        }
        ++log->live;
        block = SharedPtr<IMemoryBlock>(new FakeBlock(log, number, size));
        return Result::success();
    }
};

class MemoryBlockCacheTest : public ::testing::Test {
protected:
    // Declared first so the references below, which point into the allocator it owns, are bound
    // after it is built.
    SharedPtr<CountingAllocator> allocatorHandle{new CountingAllocator()};
    CountingAllocator& allocator = *allocatorHandle;
    AllocatorLog& log = *allocator.log;
};

TEST_F(MemoryBlockCacheTest, NewestReleasedBlockOfTheSameShapeIsHandedOutAgain)
{
    MemoryBlockCache cache(1000);
    SharedPtr<IMemoryBlock> a;
    SharedPtr<IMemoryBlock> b;
    ASSERT_TRUE(cache.allocate(allocator, 100, a).isSuccess());
    ASSERT_TRUE(cache.allocate(allocator, 100, b).isSuccess());
    void* const addressOfB = b->data();
    a.reset();
    b.reset();
    // Both blocks are held again: 100 + 100 = 200.
    EXPECT_EQ(cache.getCachedBytes(), 200u);

    SharedPtr<IMemoryBlock> again;
    ASSERT_TRUE(cache.allocate(allocator, 100, again).isSuccess());
    // b was given back last and comes out first, so the newest matching block is reused.
    EXPECT_EQ(again->data(), addressOfB);
    EXPECT_EQ(log.calls, 2);
    EXPECT_EQ(cache.getCachedBytes(), 100u) << "A stays held";
    // Held a (100) plus handed-out b (100).
    EXPECT_EQ(cache.getAllocatedBytes(), 200u);

    // The aligned form with alignment 0 shares the plain form's keys; alignment 16 does not.
    SharedPtr<IMemoryBlock> aligned;
    ASSERT_TRUE(cache.allocateAligned(allocator, 100, 16, aligned).isSuccess());
    EXPECT_EQ(log.calls, 3);
    // Assigning to aligned gives block 3 back to the cache, which is why no block is freed and
    // live stays at 3.
    ASSERT_TRUE(cache.allocateAligned(allocator, 100, 0, aligned).isSuccess());
    EXPECT_EQ(log.calls, 3) << "A answered the request with alignment 0";
    EXPECT_EQ(log.live, 3);
}

TEST_F(MemoryBlockCacheTest, BlocksOfDifferentAllocatorKeysAreNotShared)
{
    MemoryBlockCache cache(1000);
    AllocatorKey floats3d;
    floats3d.kind = 3;
    floats3d.elementType = 1;
    floats3d.extents[0] = 4;
    AllocatorKey floats2d = floats3d;
    // Same size, alignment and extents; only kind differs, which is enough to keep the two blocks
    // apart.
    floats2d.kind = 2;

    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(cache.allocateAligned(allocator, 64, 4, block, floats3d).isSuccess());
    block.reset();
    ASSERT_TRUE(cache.allocateAligned(allocator, 64, 4, block, floats2d).isSuccess());
    EXPECT_EQ(log.calls, 2);
    block.reset();
    ASSERT_TRUE(cache.allocateAligned(allocator, 64, 4, block, floats3d).isSuccess());
    EXPECT_EQ(log.calls, 2) << "the same key finds its block";
}

TEST_F(MemoryBlockCacheTest, ByteLimitEvictsOldestWarnsOnceAndFreesOversizedReturns)
{
    TestSupport::CapturingLogger logger;
    MemoryBlockCache cache(250);
    SharedPtr<IMemoryBlock> a;
    SharedPtr<IMemoryBlock> b;
    ASSERT_TRUE(cache.allocate(allocator, 100, a).isSuccess());
    ASSERT_TRUE(cache.allocate(allocator, 50, b).isSuccess());
    a.reset();
    b.reset();
    EXPECT_EQ(cache.getCachedBytes(), 150u);

    // 150 held + 150 asked = 300 > 250: the oldest (a, 100 bytes) goes and that is enough.
    SharedPtr<IMemoryBlock> c;
    // 150 held + 150 asked = 300 > 250, so eviction starts with a; without it, 200 + 150 = 350
    // would still exceed the limit, but 50 + 150 = 200 does not.
    ASSERT_TRUE(cache.allocate(allocator, 150, c).isSuccess());
    EXPECT_EQ(log.freed, std::vector<int>({1}));
    // Held b (50) plus handed-out c (150).
    EXPECT_EQ(cache.getAllocatedBytes(), 200u);
    EXPECT_TRUE(logger.lines().empty());

    // Beyond the limit even with nothing held: everything held goes, one warning.
    SharedPtr<IMemoryBlock> big;
    // 300 alone exceeds 250, so b (block 2) is freed as well; the block is still allocated, giving
    // 150 + 300 = 450.
    ASSERT_TRUE(cache.allocate(allocator, 300, big).isSuccess());
    EXPECT_EQ(log.freed, std::vector<int>({1, 2}));
    EXPECT_EQ(cache.getAllocatedBytes(), 450u);
    SharedPtr<IMemoryBlock> big2;
    // Brings the count to 750 without a second log line.
    ASSERT_TRUE(cache.allocate(allocator, 300, big2).isSuccess());

    const std::vector<TestSupport::CapturedLine> lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u) << "the warning comes once for the life of the cache";
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]MemoryBlockCache maybe too small, maxCacheSize: 250, platform: "
                             "6a4378d6-6ed5-11ea-bc55-0242ac130003");
    EXPECT_NE(lines[0].sourceFile.find("src/QuorImageSdk/Platform/MemoryBlockCache"), std::string::npos);

    // Returned while over the limit: freed until the count is back at the limit.
    big.reset();
    big2.reset();
    c.reset();
    EXPECT_EQ(log.live, 1) << "c fits again once the big blocks are gone";
    EXPECT_EQ(cache.getAllocatedBytes(), 150u);
    EXPECT_EQ(cache.getCachedBytes(), 150u);
}

TEST_F(MemoryBlockCacheTest, LimitBoundaries)
{
    TestSupport::CapturingLogger logger;
    {
        // A cache exactly at its limit keeps what is given back.
        MemoryBlockCache cache(200);
        SharedPtr<IMemoryBlock> a;
        SharedPtr<IMemoryBlock> b;
        // 100 + 100 = 200 equals the limit, which still counts as fitting.
        ASSERT_TRUE(cache.allocate(allocator, 100, a).isSuccess());
        ASSERT_TRUE(cache.allocate(allocator, 100, b).isSuccess());
        a.reset();
        b.reset();
        EXPECT_EQ(cache.getCachedBytes(), 200u);
    }
    EXPECT_EQ(log.live, 0) << "the cache's destruction frees what it holds";
    {
        // A cache of size 0 holds nothing and never logs.
        MemoryBlockCache cache(0);
        SharedPtr<IMemoryBlock> a;
        // 100 exceeds a limit of 0, yet the logger checked below receives nothing; the block is
        // freed when given back.
        ASSERT_TRUE(cache.allocate(allocator, 100, a).isSuccess());
        a.reset();
        EXPECT_EQ(log.live, 0);
        EXPECT_EQ(cache.getAllocatedBytes(), 0u);
    }
    EXPECT_TRUE(logger.lines().empty());
}

TEST_F(MemoryBlockCacheTest, FailingAllocatorIsRetriedAfterFreeingHeldBlocksOldestFirst)
{
    MemoryBlockCache cache(10000);
    std::vector<SharedPtr<IMemoryBlock>> blocks(3);
    for (SharedPtr<IMemoryBlock>& block : blocks) {
        ASSERT_TRUE(cache.allocate(allocator, 100, block).isSuccess());
    }
    blocks.clear();
    ASSERT_EQ(cache.getCachedBytes(), 300u);

    SharedPtr<IMemoryBlock> untouched;
    ASSERT_TRUE(cache.allocate(allocator, 7, untouched).isSuccess());
    // Calls 1 to 3 made the held blocks and call 4 made the 7-byte block.
    EXPECT_EQ(log.calls, 4);
    allocator.failing = true;
    const int callsBefore = log.calls;
    const Result failed = cache.allocate(allocator, 500, untouched);
    // Call 5 is the first try; calls 6, 7 and 8 follow the frees of blocks 1, 2 and 3, and the
    // last one's message is returned.
    EXPECT_EQ(log.calls - callsBefore, 4) << "one call, then one per held block";
    EXPECT_EQ(failed.getCode(), ResultCodeMemoryAccessError);
    EXPECT_STREQ(failed.getMessage(), "no memory, call 8");
    EXPECT_EQ(log.freed, std::vector<int>({1, 2, 3}));
    ASSERT_TRUE(untouched) << "the out-parameter keeps what it held";
    EXPECT_EQ(untouched->getSize(), 7u);
    // The 300 held bytes are gone and the 500 asked for were never added, leaving only the 7-byte
    // block.
    EXPECT_EQ(cache.getAllocatedBytes(), 7u) << "the request is no longer counted";
}

TEST_F(MemoryBlockCacheTest, ClearCacheFreesHeldBlocksOnly)
{
    MemoryBlockCache cache(1000);
    SharedPtr<IMemoryBlock> kept;
    SharedPtr<IMemoryBlock> released;
    ASSERT_TRUE(cache.allocate(allocator, 100, kept).isSuccess());
    ASSERT_TRUE(cache.allocate(allocator, 60, released).isSuccess());
    released.reset();
    // Only the 60-byte block given back is freed; the 100 bytes still handed out stay counted.
    EXPECT_TRUE(cache.clearCache().isSuccess());
    EXPECT_EQ(cache.getCachedBytes(), 0u);
    EXPECT_EQ(cache.getAllocatedBytes(), 100u);
    EXPECT_EQ(log.live, 1);
}

TEST_F(MemoryBlockCacheTest, PitchedHitReportsTheAllocatorsPitchAndOffsetAndCountsTheFullBlock)
{
    allocator.pitchPadding = 28;
    allocator.pitchOffset = 8;
    MemoryBlockCache cache(100000);
    uint64_t pitch = 0;
    // Set to 99 so the check below proves the call wrote the allocator's offset.
    uint64_t offset = 99;
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(cache.allocatePitched(allocator, 100, 10, pitch, offset, block).isSuccess());
    EXPECT_EQ(pitch, 128u);
    EXPECT_EQ(offset, 8u);
    EXPECT_EQ(cache.getAllocatedBytes(), 1280u) << "pitch x height, not width x height";
    block.reset();

    // Both pitched forms share keys; the held block answers with the values it was made with.
    pitch = 0;
    // The form without an offset reuses the same block, so both pitched forms share keys.
    ASSERT_TRUE(cache.allocatePitched(allocator, 100, 10, pitch, block).isSuccess());
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(pitch, 128u);
    block.reset();
    pitch = 0;
    offset = 0;
    // A reused block reports the pitch and offset it was made with, not values worked out again.
    ASSERT_TRUE(cache.allocatePitched(allocator, 100, 10, pitch, offset, block).isSuccess());
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(pitch, 128u);
    EXPECT_EQ(offset, 8u);
}

TEST_F(MemoryBlockCacheTest, ZeroByteRequestsEmptyTheOutParameter)
{
    MemoryBlockCache cache(1000);
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(cache.allocate(allocator, 100, block).isSuccess());
    // Asking for 0 bytes empties the out-parameter and gives the block it held back to the cache.
    ASSERT_TRUE(cache.allocate(allocator, 0, block).isSuccess());
    EXPECT_FALSE(block);
    EXPECT_EQ(cache.getCachedBytes(), 100u) << "the block it held went back to the cache";

    uint64_t pitch = 7;
    uint64_t offset = 7;
    ASSERT_TRUE(cache.allocatePitched(allocator, 640, 0, pitch, offset, block).isSuccess());
    EXPECT_FALSE(block);
    // A pitched request of zero height reports the width as its pitch and 0 as its offset.
    EXPECT_EQ(pitch, 640u);
    EXPECT_EQ(offset, 0u);
    ASSERT_TRUE(cache.allocateAligned(allocator, 0, 24, block).isSuccess());
    // None of the zero-byte requests reached the allocator.
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(cache.getAllocatedBytes(), 100u);
}

TEST_F(MemoryBlockCacheTest, BlockReleasedAfterItsCacheIsGoneIsFreed)
{
    SharedPtr<IMemoryBlock> survivor;
    {
        // The cached allocator shares ownership of the fixture's allocator, so the fake allocator
        // outlives it.
        CachedMemoryAllocator* cached = new CachedMemoryAllocator(1000, SharedPtr<IMemoryAllocator>(allocatorHandle));
        SharedPtr<IMemoryAllocator> handle(cached);
        SharedPtr<IMemoryBlock> held;
        ASSERT_TRUE(handle->allocate(100, held).isSuccess());
        ASSERT_TRUE(handle->allocate(100, survivor).isSuccess());
        held.reset();
        // held was given back (block 1); survivor (block 2) is still out.
        EXPECT_EQ(cached->cache().getCachedBytes(), 100u);
        EXPECT_EQ(handle->getPlatformId(), cpuPlatformId());
        const Result freeResult = handle->free();
        EXPECT_EQ(freeResult.getCode(), 1);
        EXPECT_STREQ(freeResult.getMessage(), "CachedMemoryAllocator::free: never, ever should I land here");
    }
    // Dropping the last handle destroys the cached allocator and frees the block it held.
    EXPECT_EQ(log.live, 1) << "the held block went with the allocator";
    // Writes the last of the survivor's 100 bytes after its cache is gone.
    static_cast<char*>(survivor->data())[99] = 1;
    survivor.reset();
    EXPECT_EQ(log.live, 0);
}

TEST(CachedMemoryAllocator, OverflowingPitchedRequestGetsTheAllocatorsRefusal)
{
    SharedPtr<IMemoryAllocator> cached(
        new CachedMemoryAllocator(1 << 20, SharedPtr<IMemoryAllocator>(new Cpu::CpuMemoryAllocator())));
    uint64_t pitch = 5;
    uint64_t offset = 5;
    SharedPtr<IMemoryBlock> block;
    // 2^33 x 2^33 = 2^66, which does not fit in uint64_t; the expected message states that exact
    // product.
    const Result result = cached->allocatePitched(uint64_t(1) << 33, uint64_t(1) << 33, pitch, offset, block);
    EXPECT_EQ(result.getCode(), ResultCodeMemoryAccessError);
    EXPECT_STREQ(result.getMessage(), "Failed to allocate CPU memory block of size 73786976294838206464.");
    // A refused request leaves pitch, offset and block untouched.
    EXPECT_EQ(pitch, 5u);
    EXPECT_EQ(offset, 5u);
    EXPECT_FALSE(block);
}

// Threads allocate and release through one cache while it evicts, then drop it while blocks are
// still out and being released on other threads.
TEST(MemoryBlockCacheConcurrency, BlocksMoveBetweenThreadsAndOutliveTheCache)
{
    SharedPtr<IMemoryAllocator> cpu(new Cpu::CpuMemoryAllocator());
    auto cache = std::make_unique<MemoryBlockCache>(4096);
    std::vector<std::vector<SharedPtr<IMemoryBlock>>> leftovers(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < leftovers.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                SharedPtr<IMemoryBlock> block;
                // Sizes run over 64, 128, 192, 256 and 320 bytes, so the cache keeps both reusing
                // and evicting.
                const uint64_t size = 64 * (1 + (i + t) % 5);
                ASSERT_TRUE(cache->allocate(*cpu, size, block).isSuccess());
                // Writing the last byte checks that each block handed out covers the full size
                // asked for.
                static_cast<char*>(block->data())[size - 1] = static_cast<char>(i);
                // Keeps 6 blocks per thread, at i = 0, 50, ..., 250, to be given back after the
                // cache is gone.
                if (i % 50 == 0) {
                    leftovers[t].push_back(block);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // However the threads interleaved, the held bytes stay within the limit.
    EXPECT_LE(cache->getCachedBytes(), 4096u);
    threads.clear();
    std::atomic<bool> go{false};
    for (auto& blocks : leftovers) {
        threads.emplace_back([&go, &blocks] {
            while (!go) {
                std::this_thread::yield();
            }
            blocks.clear();
        });
    }
    // Setting go lets the four threads give back their blocks while the cache is being destroyed.
    go = true;
    cache.reset();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace
} // namespace QuorImageSdk::Platform
