/*
 * Exercises the CPU compute platform: a device manager offering a single CPU device, memory
 * allocators with their alignment and overflow refusals, and the copy, fill and 2D copy that the
 * device queues on a command queue. Most tests use the fixture's device, its own queue and a plain
 * allocator. The fake types let a test see when a block is destroyed, hold queued tasks until the
 * test runs them, make an enqueue fail on demand, or present a queue of another platform. Each
 * fake ends through destroy, and its private destructor keeps it from being deleted any other way.
 */
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDeviceManager.h"
#include "QuorImageSdk/Platform/Cpu/CpuMemoryAllocator.h"
#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"
#include "QuorImageSdk/Platform/PlatformIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace QuorImageSdk::Platform::Cpu {
namespace {

using Threading::IHostAsyncTask;
using Threading::ITaskExecutor;

// A block on any platform whose destruction the test can see.
class TrackedBlock final : public IMemoryBlock {
public:
    // destroyed may be null, in which case destruction is not reported; the platform defaults to
    // the CPU one, so only blocks meant to be foreign pass another identifier.
    TrackedBlock(size_t size, bool* destroyed, const Types::UUID& platform = cpuPlatformId())
        : m_bytes(size)
        , m_destroyed(destroyed)
        , m_platform(platform)
    {
    }
    // Sets the flag before deleting itself; the flag lives in the test's scope, so it shows that
    // the last reference went away.
    void destroy() override
    {
        if (m_destroyed) {
            *m_destroyed = true;
        }
        delete this;
    }
    const Types::UUID& getPlatformId() const override { return m_platform; }
    uint64_t getSize() const override { return m_bytes.size(); }
    const void* data() const override { return m_bytes.data(); }
    void* data() override { return m_bytes.data(); }
    void* getNativeHandle() const override { return nullptr; }

private:
    ~TrackedBlock() = default;
    std::vector<uint8_t> m_bytes;
    bool* m_destroyed;
    Types::UUID m_platform;
};

// A future that the manual executor finishes when it runs its task.
class ManualFuture final : public ITaskFuture {
public:
    void destroy() override { delete this; }
    TaskStatus getStatus() const override { return status; }
    // Reports success whatever the status, so only the status tells whether the task ran.
    Result getResult() const override { return Result::success(); }
    // Does not block: it returns whatever runAll has set, Queued until then.
    TaskStatus wait() override { return status; }
    TaskStatus status = TaskStatus::Queued;

private:
    ~ManualFuture() = default;
};

// Keeps the queued tasks until the test runs them, or refuses them when told to.
class ManualExecutor final : public ITaskExecutor {
public:
    void destroy() override { delete this; }
    uint32_t getConcurrency() const override { return 1; }
    // When refusal holds a failure, it is returned before anything is stored and future is left
    // untouched. Otherwise the task and a new future are kept at the same index of the two
    // vectors, and the priority argument is ignored.
    Result enqueue(SharedPtr<IHostAsyncTask> task, int32_t, SharedPtr<ITaskFuture>& future) override
    {
        if (!refusal.isSuccess()) {
            return refusal;
        }
        tasks.push_back(task);
        auto* created = new ManualFuture();
        futures.push_back(created);
        future = SharedPtr<ITaskFuture>(created);
        return Result::success();
    }
    void cancel(int32_t) override {}

    // Runs the tasks in enqueue order on the calling thread and marks each matching future Done.
    // The ASSERT returns from runAll at the first failing task. Clearing the vectors drops the
    // executor's references to the tasks.
    void runAll()
    {
        for (size_t i = 0; i < tasks.size(); ++i) {
            ASSERT_TRUE(tasks[i]->execute().isSuccess());
            futures[i]->status = TaskStatus::Done;
        }
        tasks.clear();
        futures.clear();
    }

    std::vector<SharedPtr<IHostAsyncTask>> tasks;
    std::vector<ManualFuture*> futures;
    // Left default, which the tests rely on counting as success, until a test stores a failure to
    // make enqueue refuse.
    Result refusal;

private:
    ~ManualExecutor() = default;
};

// A CPU queue whose executor the test reaches through the executor member, so queued work runs
// only when the test calls runAll.
class ManualQueue final : public ICpuCommandQueueProvider {
public:
    void destroy() override { delete this; }
    // With this interface identifier and the CPU platform, the device accepts the queue and goes
    // on to check the blocks, as the wrong-queue test shows.
    const Types::UUID& getInterfaceId() const override { return interfaceId(); }
    const Types::UUID& getPlatformId() const override { return cpuPlatformId(); }
    ITaskExecutor* getTaskExecutor() const override { return executor.get(); }
    SharedPtr<ManualExecutor> executor{new ManualExecutor()};

private:
    ~ManualQueue() = default;
};

// A queue of another platform, with the default interface identifier.
class ForeignQueue final : public ICommandQueueProvider {
public:
    void destroy() override { delete this; }
    // Only the platform is overridden, and the device refuses this queue in every operation
    // tested.
    const Types::UUID& getPlatformId() const override { return cudaPlatformId(); }

private:
    ~ForeignQueue() = default;
};

// Each test gets a new CPU device, the queue provider it creates, and a plain allocator made
// directly rather than through the device.
class CpuPlatformTest : public ::testing::Test {
protected:
    SharedPtr<IComputeDevice> device{new CpuComputeDevice()};
    SharedPtr<ICommandQueueProvider> queue;
    SharedPtr<IMemoryAllocator> allocator{new CpuMemoryAllocator()};

    // A fatal failure in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(device->createCommandQueueProvider(queue).isSuccess()); }

    // Fills the block with first, first + 1 and so on, wrapping at 256 through the uint8_t cast;
    // patterned(100, 200) holds 200..255 and then 0..43.
    SharedPtr<IMemoryBlock> patterned(size_t size, uint8_t first)
    {
        SharedPtr<IMemoryBlock> block;
        EXPECT_TRUE(allocator->allocate(size, block).isSuccess());
        for (size_t i = 0; i < size; ++i) {
            static_cast<uint8_t*>(block->data())[i] = static_cast<uint8_t>(first + i);
        }
        return block;
    }
};

// The message is read only for a failure; a success counts as an empty message, so code 0 with an
// empty message expects success.
void expectRefusal(const Result& result, int32_t code, const std::string& message)
{
    EXPECT_EQ(result.getCode(), code);
    EXPECT_EQ(std::string(result.isSuccess() ? "" : result.getMessage()), message);
}

// One platform with one device at index 0. Out-of-range indexes give an empty UUID or code 4,
// other platforms give code 5, and each successful createDevice makes a distinct device object.
TEST(CpuComputeDeviceManager, ServesOneCpuDevice)
{
    SharedPtr<IComputeDeviceManager> manager(new CpuComputeDeviceManager());
    EXPECT_EQ(manager->getPlatformCount(), 1u);
    EXPECT_EQ(manager->getPlatformId(0), cpuPlatformId());
    EXPECT_EQ(manager->getPlatformId(1), Types::UUID());
    EXPECT_TRUE(manager->supportsPlatform(cpuPlatformId()));
    EXPECT_FALSE(manager->supportsPlatform(cudaPlatformId()));
    EXPECT_EQ(manager->getDeviceCount(cpuPlatformId()), 1u);
    EXPECT_EQ(manager->getDeviceCount(openClPlatformId()), 0u);

    SharedPtr<IComputeDevice> device;
    expectRefusal(manager->createDevice(cudaPlatformId(), 1, device), 5, "platform not supported, only Cpu");
    expectRefusal(manager->createDevice(cpuPlatformId(), 1, device), 4, "only 1 device available for Cpu");
    // The refused calls left the handle empty.
    EXPECT_FALSE(device);
    expectRefusal(manager->createDeviceFromExternalContext(cpuPlatformId(), nullptr, 0, device), 10,
                  "CpuComputeDeviceManager does not support creating devices from external context.");
    SharedPtr<IComputeDevice> other;
    ASSERT_TRUE(manager->createDevice(cpuPlatformId(), 0, device).isSuccess());
    ASSERT_TRUE(manager->createDevice(cpuPlatformId(), 0, other).isSuccess());
    EXPECT_NE(device.get(), other.get());
    EXPECT_EQ(device->getPlatformId(), cpuPlatformId());
    const std::string expectedName = "Host CPU (" + std::to_string(std::thread::hardware_concurrency()) + " threads)";
    EXPECT_STREQ(device->getName(), expectedName.c_str());

    DeviceInfo info;
    // Filling info with 'x' first shows which bytes getDeviceInfo writes: the name gets CPU and
    // its terminator at index 3, so index 4 is still 'x'.
    std::memset(&info, 'x', sizeof(info));
    expectRefusal(manager->getDeviceInfo(metalPlatformId(), 0, info), 5, "platform not supported, only Cpu");
    expectRefusal(manager->getDeviceInfo(cpuPlatformId(), 2, info), 4, "only 1 device available for Cpu");
    ASSERT_TRUE(manager->getDeviceInfo(cpuPlatformId(), 0, info).isSuccess());
    EXPECT_STREQ(info.name, "CPU");
    EXPECT_EQ(info.name[4], 'x') << "the rest of the name is left as it was";
    EXPECT_EQ(info.computeUnits, std::thread::hardware_concurrency());
    EXPECT_EQ(info.clockMHz, 0u);
    EXPECT_EQ(info.memoryBytes, 0u);
    EXPECT_TRUE(info.unifiedAddressing);
    EXPECT_EQ(info.major, 0);
    EXPECT_EQ(info.minor, 0);
}

TEST_F(CpuPlatformTest, AllocatorAlignsAndRefuses)
{
    // For the overflow row the surplus is alignment - 1 = 63, so (2^64 - 11) + 63 = 2^64 + 52 =
    // 18446744073709551668, which is the size the message prints.
    const struct {
        uint64_t size;
        uint64_t alignment;
        int32_t code;
        const char* message;
    } cases[] = {
        {100, 16, 0, ""},
        {100, 64, 0, ""},
        {100, 0, 0, ""},
        {100, 4096, 0, ""},
        {100, 24, 5, "Alloc alignment value '24' is not a power of 2."},
        {100, 3, 5, "Alloc alignment value '3' is not a power of 2."},
        // The alignment surplus takes the request past 64 bits: refused, not wrapped to a small block.
        {UINT64_MAX - 10, 64, 11, "Failed to allocate CPU memory block of size 18446744073709551668."},
    };
    for (const auto& c : cases) {
        SharedPtr<IMemoryBlock> block;
        const Result result = allocator->allocateAligned(c.size, c.alignment, block);
        SCOPED_TRACE(testing::Message() << c.size << " aligned to " << c.alignment);
        expectRefusal(result, c.code, c.message);
        // A refused call leaves block empty.
        if (c.code != 0) {
            EXPECT_FALSE(block);
            continue;
        }
        ASSERT_TRUE(block);
        EXPECT_EQ(block->getSize(), c.size);
        EXPECT_EQ(block->getPlatformId(), cpuPlatformId());
        EXPECT_EQ(block->getNativeHandle(), nullptr);
        // Alignment 0 is checked as 1, which every address meets.
        const uint64_t effective = c.alignment == 0 ? 1 : c.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->data()) % effective, 0u);
        // Writing every byte checks that the whole requested size is usable.
        std::memset(block->data(), 0xab, c.size);
    }

    // On this allocator free is refused with code 1, while clearCache succeeds.
    expectRefusal(allocator->free(), 1, "free must never be called");
    EXPECT_TRUE(allocator->clearCache().isSuccess());
}

// Rows are packed without padding: pitch equals the width, offset is 0, and 640 x 480 gives 307200
// bytes. For 2^33 x 2^33 the message shows 2^66 = 73786976294838206464 without wrapping, and the
// refusal leaves pitch, offset and block as they were.
TEST_F(CpuPlatformTest, PitchedAllocationsUseTheWidthAsPitch)
{
    uint64_t pitch = 0;
    uint64_t offset = 99;
    SharedPtr<IMemoryBlock> block;
    ASSERT_TRUE(allocator->allocatePitched(640, 480, pitch, offset, block).isSuccess());
    EXPECT_EQ(pitch, 640u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(block->getSize(), 307200u);

    pitch = 7;
    offset = 7;
    block.reset();
    expectRefusal(allocator->allocatePitched(uint64_t(1) << 33, uint64_t(1) << 33, pitch, offset, block), 11,
                  "Failed to allocate CPU memory block of size 73786976294838206464.");
    EXPECT_EQ(pitch, 7u);
    EXPECT_EQ(offset, 7u);
    EXPECT_FALSE(block);
}

// The device gives the plain allocator for size 0 and a cached one for 1 << 20, told apart by
// their free messages. The cached allocator returns a released block's address for a same-size
// request, and the pinned factory refuses with code 1 and leaves the output handle unchanged.
TEST_F(CpuPlatformTest, DeviceMakesPlainCachedButNoPinnedAllocators)
{
    SharedPtr<IMemoryAllocator> plain;
    SharedPtr<IMemoryAllocator> cached;
    ASSERT_TRUE(device->createMemoryAllocator(0, plain).isSuccess());
    ASSERT_TRUE(device->createMemoryAllocator(1 << 20, cached).isSuccess());
    EXPECT_STREQ(plain->free().getMessage(), "free must never be called");
    EXPECT_STREQ(cached->free().getMessage(), "CachedMemoryAllocator::free: never, ever should I land here");

    SharedPtr<IMemoryBlock> first;
    ASSERT_TRUE(cached->allocate(100, first).isSuccess());
    const void* address = first->data();
    first.reset();
    ASSERT_TRUE(cached->allocate(100, first).isSuccess());
    EXPECT_EQ(first->data(), address) << "the released block came back";

    SharedPtr<IMemoryAllocator> pinned = plain;
    expectRefusal(device->createPinnedHostMemoryAllocator(1 << 20, pinned), 1,
                  "CpuComputeDevice doesn't provide PinnedHostMemoryAllocator.");
    EXPECT_EQ(pinned.get(), plain.get());
}

TEST_F(CpuPlatformTest, TransferAndFillCopyByteForByte)
{
    // The two blocks start with different patterns, so an equal compare after the wait shows the
    // copy happened.
    SharedPtr<IMemoryBlock> source = patterned(100, 1);
    SharedPtr<IMemoryBlock> target = patterned(100, 200);
    SharedPtr<ITaskFuture> future;
    ASSERT_TRUE(device->enqueueMemoryTransfer(*queue, source, target, future).isSuccess());
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(std::memcmp(source->data(), target->data(), 100), 0);

    // A target one byte smaller than the source is refused before anything is queued.
    SharedPtr<IMemoryBlock> smaller = patterned(99, 0);
    expectRefusal(device->enqueueMemoryTransfer(*queue, source, smaller, future), 5,
                  "Target block is too small: 99 < 100");

    // The fill then overwrites every byte of the copied target with 0x5a.
    ASSERT_TRUE(device->enqueueFillBuffer(*queue, target, 0x5a, future).isSuccess());
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    const std::vector<uint8_t> filled(100, 0x5a);
    EXPECT_EQ(std::memcmp(target->data(), filled.data(), 100), 0);
}

TEST_F(CpuPlatformTest, Transfer2DCopiesTheRectangleAndRefusesRowsOutsideEitherBlock)
{
    // 3 rows of 4 bytes from row 1, column 2 of a 10 x 8 source into row 2, column 1 of a 12 x 6 target.
    SharedPtr<IMemoryBlock> source = patterned(80, 0);
    SharedPtr<IMemoryBlock> target = patterned(72, 100);
    std::vector<uint8_t> expected(static_cast<uint8_t*>(target->data()), static_cast<uint8_t*>(target->data()) + 72);
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 4; ++column) {
            // Source byte (r, c) holds r * 10 + c, because the block stores its own index and the
            // pitch is 10. The first copied byte, at row 1 and column 2, is 12 and lands at target
            // index 2 * 12 + 1 = 25.
            expected[(2 + row) * 12 + 1 + column] = static_cast<uint8_t>((1 + row) * 10 + 2 + column);
        }
    }
    SharedPtr<ITaskFuture> future;
    // After the blocks come width and height, then row, column and pitch for the source, then the
    // same three for the target.
    ASSERT_TRUE(device->enqueueMemoryTransfer2D(*queue, source, target, 4, 3, 1, 2, 10, 2, 1, 12, future).isSuccess());
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(std::memcmp(target->data(), expected.data(), 72), 0);

    // 2^62 rows of pitch 8 would need 2^65 bytes, a product beyond 64 bits, and this gets the same
    // refusal as a block that is too small.
    const size_t huge = size_t(1) << 62;
    // All cases use 80-byte blocks. The sizes count whole pitches per row, (row + height) x pitch:
    // 10 rows of pitch 8 fit exactly, while (1 + 10) x 8 = 88 and (0 + 9) x 9 = 81 are refused.
    // Width must fit both pitches, and column plus width must fit each pitch, with the message
    // printing the terms as given.
    const struct {
        const char* name;
        size_t width, height, sourceRow, sourceColumn, sourcePitch, targetRow, targetColumn, targetPitch;
        int32_t code;
        const char* message;
    } cases[] = {
        {"rows end exactly at both ends", 8, 10, 0, 0, 8, 0, 0, 8, 0, ""},
        {"no rows", 8, 0, 0, 0, 8, 0, 0, 8, 0, ""},
        {"row wider than a pitch", 9, 1, 0, 0, 8, 0, 0, 16, 5, "Pitch is too small: 9 < 8 or 16"},
        {"one row too many in the source", 8, 10, 1, 0, 8, 0, 0, 8, 5,
         "Target or Source block is too small for pitch & height & offset"},
        {"one row too many in the target", 8, 9, 0, 0, 8, 0, 0, 9, 5,
         "Target or Source block is too small for pitch & height & offset"},
        {"source column beyond the pitch", 4, 1, 0, 5, 8, 0, 0, 8, 5,
         "Column offset and width exceed the pitch: 5 + 4 > 8"},
        {"target column beyond the pitch", 4, 1, 0, 0, 8, 0, 7, 8, 5,
         "Column offset and width exceed the pitch: 7 + 4 > 8"},
        {"column offset that wraps around", 4, 1, 0, 0, 8, 0, SIZE_MAX - 1, 8, 5,
         "Column offset and width exceed the pitch: 18446744073709551614 + 4 > 8"},
        {"row times pitch that wraps around", 8, 4, huge, 0, 8, 0, 0, 8, 5,
         "Target or Source block is too small for pitch & height & offset"},
    };
    for (const auto& c : cases) {
        SharedPtr<IMemoryBlock> from = patterned(80, 0);
        SharedPtr<IMemoryBlock> to = patterned(80, 0);
        SharedPtr<ITaskFuture> result;
        expectRefusal(device->enqueueMemoryTransfer2D(*queue, from, to, c.width, c.height, c.sourceRow, c.sourceColumn,
                                                      c.sourcePitch, c.targetRow, c.targetColumn, c.targetPitch,
                                                      result),
                      c.code, c.message);
        SCOPED_TRACE(c.name);
        // A successful case still runs the copy and waits for it; a refused one leaves the future
        // empty.
        if (c.code == 0) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->wait(), TaskStatus::Done);
        } else {
            EXPECT_FALSE(result);
        }
    }
}

// A foreign queue gets the same refusal from all three operations even with CPU blocks, and on the
// CPU-typed manual queue a block of another platform is refused. Nothing reaches the executor, and
// the future stays empty.
TEST_F(CpuPlatformTest, WrongQueueOrPlatformIsRefusedBeforeAnythingIsQueued)
{
    SharedPtr<ManualQueue> manual(new ManualQueue());
    SharedPtr<ICommandQueueProvider> foreign(new ForeignQueue());
    SharedPtr<IMemoryBlock> cpuBlock = patterned(16, 0);
    // Ordinary host memory that only claims the CUDA platform.
    SharedPtr<IMemoryBlock> cudaBlock(new TrackedBlock(16, nullptr, cudaPlatformId()));
    SharedPtr<ITaskFuture> future;

    expectRefusal(device->enqueueFillBuffer(*foreign, cpuBlock, 0, future), 5, "Unexpected type of command queue.");
    expectRefusal(device->enqueueMemoryTransfer(*foreign, cpuBlock, cpuBlock, future), 5,
                  "Unexpected type of command queue.");
    expectRefusal(device->enqueueMemoryTransfer2D(*foreign, cpuBlock, cpuBlock, 1, 1, 0, 0, 1, 0, 0, 1, future), 5,
                  "Unexpected type of command queue.");
    expectRefusal(device->enqueueFillBuffer(*manual, cudaBlock, 0, future), 5, "Target block must both be CPU bound.");
    expectRefusal(device->enqueueMemoryTransfer(*manual, cpuBlock, cudaBlock, future), 5,
                  "Source and target blocks must both be CPU bound.");
    expectRefusal(device->enqueueMemoryTransfer2D(*manual, cudaBlock, cpuBlock, 1, 1, 0, 0, 1, 0, 0, 1, future), 5,
                  "Source and target blocks must both be CPU bound.");
    EXPECT_TRUE(manual->executor->tasks.empty());
    EXPECT_FALSE(future);
}

// The manual queue holds the copy until runAll, so this shows that the queued work keeps both
// blocks alive after the caller's handles go out of scope, and that by the time the wait returns
// Done both are destroyed.
TEST_F(CpuPlatformTest, FutureKeepsTheBlocksAliveAndAFailedEnqueueLeavesTheFuture)
{
    SharedPtr<ManualQueue> manual(new ManualQueue());
    bool sourceGone = false;
    bool targetGone = false;
    SharedPtr<ITaskFuture> future;
    {
        SharedPtr<IMemoryBlock> source(new TrackedBlock(8, &sourceGone));
        SharedPtr<IMemoryBlock> target(new TrackedBlock(8, &targetGone));
        ASSERT_TRUE(device->enqueueMemoryTransfer(*manual, source, target, future).isSuccess());
    }
    EXPECT_FALSE(sourceGone || targetGone) << "the caller's handles are gone, the work has not run";
    // Runs the copy on this thread and drops the executor's task references.
    manual->executor->runAll();
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_TRUE(sourceGone && targetGone) << "the wait released them";

    // From here on enqueue fails with this Result, which the device passes through unchanged.
    manual->executor->refusal = Result(ResultCodeInvalidState, "executor is shut");
    // A second handle to the old future, kept for the comparison below.
    SharedPtr<ITaskFuture> before = future;
    SharedPtr<IMemoryBlock> block = patterned(8, 0);
    expectRefusal(device->enqueueFillBuffer(*manual, block, 1, future), ResultCodeInvalidState, "executor is shut");
    EXPECT_EQ(future.get(), before.get()) << "the caller's future is unchanged";
}

} // namespace
} // namespace QuorImageSdk::Platform::Cpu
