// Copies and fills of the CUDA device, issued on a queue's stream.
#include "CudaPlatformTestSupport.h"
#include "GpuQueueTest.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;

class CudaTransferTest : public TestSupport::GpuQueueTest {
protected:
    // Allocates from the fixture's device allocator; a failure is marked and returns an empty
    // block.
    SharedPtr<IMemoryBlock> onDevice(uint64_t size)
    {
        SharedPtr<IMemoryBlock> block;
        EXPECT_TRUE(m_allocator->allocate(size, block).isSuccess());
        return block;
    }

    // Pinned host memory holding bytes 0, 1, 2, ...
    SharedPtr<IMemoryBlock> onHost(uint64_t size)
    {
        SharedPtr<IMemoryBlock> block;
        EXPECT_TRUE(m_hostMemory->allocate(size, block).isSuccess());
        // Bytes are i cut to 8 bits, so byte 300 holds 44 and a copied byte's origin can be read
        // from its value.
        auto* bytes = static_cast<uint8_t*>(block->data());
        for (uint64_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>(i);
        }
        return block;
    }

    // Fills every byte of the block and waits, so the fill is finished on return.
    void fill(const SharedPtr<IMemoryBlock>& block, uint8_t value)
    {
        SharedPtr<ITaskFuture> future;
        ASSERT_TRUE(m_device->enqueueFillBuffer(*m_queue, block, value, future).isSuccess());
        EXPECT_EQ(future->wait(), TaskStatus::Done);
    }

    void copy(const SharedPtr<IMemoryBlock>& source, const SharedPtr<IMemoryBlock>& target)
    {
        SharedPtr<ITaskFuture> future;
        const Result copied = m_device->enqueueMemoryTransfer(*m_queue, source, target, future);
        ASSERT_TRUE(copied.isSuccess()) << copied.getMessage();
        EXPECT_EQ(future->wait(), TaskStatus::Done);
    }

    // Offsets and pitches are in bytes for both blocks; on success it waits for the copy, and on
    // refusal it checks that no future was handed out.
    Result copy2D(const SharedPtr<IMemoryBlock>& source, const SharedPtr<IMemoryBlock>& target, size_t width,
                  size_t height, size_t sourceRow, size_t sourceColumn, size_t sourcePitch, size_t targetRow,
                  size_t targetColumn, size_t targetPitch)
    {
        SharedPtr<ITaskFuture> future;
        const Result copied =
            m_device->enqueueMemoryTransfer2D(*m_queue, source, target, width, height, sourceRow, sourceColumn,
                                              sourcePitch, targetRow, targetColumn, targetPitch, future);
        if (copied.isSuccess()) {
            EXPECT_EQ(future->wait(), TaskStatus::Done);
        } else {
            EXPECT_FALSE(future);
        }
        return copied;
    }
};

TEST_F(CudaTransferTest, AShortSourceLeavesTheRestOfTheTargetAndFillsSetEveryByte)
{
    SharedPtr<IMemoryBlock> device = onDevice(200);
    // The device block is filled with 255 first, so the bytes a shorter copy leaves can be seen.
    fill(device, 255);
    // A copy moves the source's size, so only the first 100 of the 200 device bytes change and the
    // rest stay 255.
    copy(onHost(100), device);
    SharedPtr<IMemoryBlock> back = onHost(200);
    copy(device, back);
    const auto* bytes = static_cast<const uint8_t*>(back->data());
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(bytes[i], i < 100 ? i : 255) << i;
    }
}

TEST_F(CudaTransferTest, LinearCopiesCheckSizesThenPlatforms)
{
    SharedPtr<ITaskFuture> future;
    // A target smaller than the source is refused with code 5, naming both sizes.
    const Result tooSmall = m_device->enqueueMemoryTransfer(*m_queue, onDevice(200), onHost(100), future);
    EXPECT_EQ(tooSmall.getCode(), 5);
    EXPECT_STREQ(tooSmall.getMessage(), "Target block is too small: 100 < 200");
    // Sizes are looked at before platforms.
    const Result tooSmallOnHost = m_device->enqueueMemoryTransfer(*m_queue, onHost(200), onHost(100), future);
    EXPECT_STREQ(tooSmallOnHost.getMessage(), "Target block is too small: 100 < 200");
    // Equal host blocks pass the size check and are then refused because neither is on the device.
    const Result hostOnly = m_device->enqueueMemoryTransfer(*m_queue, onHost(10), onHost(10), future);
    EXPECT_EQ(hostOnly.getCode(), 5);
    EXPECT_STREQ(hostOnly.getMessage(), "Either source or target block or both must reside on Cuda device");
    const Result hostFill = m_device->enqueueFillBuffer(*m_queue, onHost(10), 1, future);
    EXPECT_EQ(hostFill.getCode(), 5);
    EXPECT_STREQ(hostFill.getMessage(), "Memory block is not on Cuda device");
    TestSupport::ForeignQueue foreign;
    // With a foreign queue all three calls are refused even with empty blocks, so the queue is
    // checked before the blocks.
    for (const Result& refused : {m_device->enqueueMemoryTransfer(foreign, {}, {}, future),
                                  m_device->enqueueMemoryTransfer2D(foreign, {}, {}, 1, 1, 0, 0, 1, 0, 0, 1, future),
                                  m_device->enqueueFillBuffer(foreign, {}, 0, future)}) {
        EXPECT_EQ(refused.getCode(), 5);
        EXPECT_STREQ(refused.getMessage(), "Command queue is not ICudaCommandQueueProvider.");
    }
    // None of the refused calls sets the future.
    EXPECT_FALSE(future);
}

TEST_F(CudaTransferTest, RectangleCopiesMoveTheChosenRowsAndColumns)
{
    // Source: 4 rows of 16 bytes; rows 1 and 2, bytes 3 to 10, go to rows 2 and 3 of a device
    // block of pitch 12 at byte 4.
    SharedPtr<IMemoryBlock> source = onHost(64);
    SharedPtr<IMemoryBlock> target = onDevice(48);
    fill(target, 0);
    // Target row 2, column 4 starts at byte 2 * 12 + 4 = 28 and takes source byte 1 * 16 + 3 = 19;
    // eight bytes per row fill columns 4 to 11, and row 3 ends on byte 47, the last of the 48-byte
    // target.
    ASSERT_TRUE(copy2D(source, target, 8, 2, 1, 3, 16, 2, 4, 12).isSuccess());
    SharedPtr<IMemoryBlock> back = onHost(48);
    copy(target, back);
    const auto* bytes = static_cast<const uint8_t*>(back->data());
    for (size_t row = 0; row < 4; ++row) {
        for (size_t column = 0; column < 12; ++column) {
            const bool copied = row >= 2 && column >= 4 && column < 12;
            // For target row r and column c in the copied part, the source byte is (r - 1) * 16 +
            // 3 + (c - 4); every other byte keeps the fill of 0.
            const uint8_t expected = copied ? static_cast<uint8_t>((row - 1) * 16 + 3 + column - 4) : 0;
            ASSERT_EQ(bytes[row * 12 + column], expected) << row << "," << column;
        }
    }
}

TEST_F(CudaTransferTest, RectangleCopiesStayWithinPitchesAndBlocks)
{
    constexpr size_t kHuge = SIZE_MAX;
    struct Case {
        const char* name;
        size_t width, height, sourceRow, sourceColumn, sourcePitch, targetRow, targetColumn, targetPitch;
        const char* message; // null: accepted
    };
    // Each block must hold pitch times (height + row): 64 * (3 + 1) = 256 fits exactly, 64 * (4 +
    // 1) = 320 does not; column plus width must stay within each pitch, and a column of SIZE_MAX
    // that would wrap, or rows times pitch that overflow, are still refused.
    const Case cases[] = {
        {"source exactly pitch x (height + row)", 64, 3, 1, 0, 64, 0, 0, 64, nullptr},
        {"width above a pitch", 64, 1, 0, 0, 64, 0, 0, 63, "Pitch is too small: 64 < 64 or 63"},
        {"source column plus width beyond the pitch", 60, 1, 0, 10, 64, 0, 0, 64,
         "Column offset and width exceed the pitch: 10 + 60 > 64"},
        {"target column plus width beyond the pitch", 60, 1, 0, 0, 64, 0, 5, 64,
         "Column offset and width exceed the pitch: 5 + 60 > 64"},
        {"column that overflows", 8, 1, 0, kHuge, 64, 0, 0, 64,
         "Column offset and width exceed the pitch: 18446744073709551615 + 8 > 64"},
        {"one row too many", 64, 4, 1, 0, 64, 0, 0, 64,
         "Target or Source block is too small for pitch & height & offset"},
        {"row that overflows", 64, 1, kHuge, 0, 64, 0, 0, 64,
         "Target or Source block is too small for pitch & height & offset"},
        {"rows times pitch that overflow", 64, 2, kHuge / 64, 0, 64, 0, 0, 64,
         "Target or Source block is too small for pitch & height & offset"},
    };
    SharedPtr<IMemoryBlock> source = onHost(256);
    SharedPtr<IMemoryBlock> target = onDevice(256);
    for (const Case& c : cases) {
        const Result result = copy2D(source, target, c.width, c.height, c.sourceRow, c.sourceColumn, c.sourcePitch,
                                     c.targetRow, c.targetColumn, c.targetPitch);
        if (!c.message) {
            EXPECT_TRUE(result.isSuccess()) << c.name << ": " << result.getMessage();
            continue;
        }
        EXPECT_EQ(result.getCode(), 5) << c.name;
        EXPECT_STREQ(result.getMessage(), c.message) << c.name;
    }
    // Host-to-host with pitch 1 gets the platform message, not a pitch one, so rectangle copies
    // check platforms before pitches, while linear copies check sizes first.
    const Result hostOnly = copy2D(onHost(16), onHost(16), 64, 1, 0, 0, 1, 0, 0, 1);
    EXPECT_STREQ(hostOnly.getMessage(), "Either source or target block or both must reside on Cuda device");
}

#if defined(CUDACPU_STANDIN)
TEST_F(CudaTransferTest, TheFutureKeepsTheBlocksUntilItIsWaitedOn)
{
    const size_t live = cudacpu::testing::liveAllocations(0);
    // Pausing the stream keeps the copy queued, so the blocks' lifetime can be watched.
    const cudaStream_t stream = asCudaCommandQueueProvider(m_queue.get())->getStream();
    cudacpu::testing::pauseStream(stream);
    SharedPtr<ITaskFuture> future;
    // Both blocks are temporaries, so the future is their only holder: the count rises by two, the
    // pinned host block included, and falls back once the wait returns Done.
    ASSERT_TRUE(m_device->enqueueMemoryTransfer(*m_queue, onHost(64), onDevice(64), future).isSuccess());
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 2);
    EXPECT_EQ(future->getStatus(), TaskStatus::Queued);
    cudacpu::testing::resumeStream(stream);
    EXPECT_EQ(future->wait(), TaskStatus::Done);
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);
}

TEST_F(CudaTransferTest, ADestroyedFutureReleasesTheBlocksOnceTheWorkIsDone)
{
    const size_t live = cudacpu::testing::liveAllocations(0);
    const cudaStream_t stream = asCudaCommandQueueProvider(m_queue.get())->getStream();
    cudacpu::testing::pauseStream(stream);
    SharedPtr<ITaskFuture> fill;
    SharedPtr<ITaskFuture> copy;
    ASSERT_TRUE(m_device->enqueueFillBuffer(*m_queue, onDevice(64), 7, fill).isSuccess());
    ASSERT_TRUE(m_device->enqueueMemoryTransfer2D(*m_queue, onDevice(64), onHost(64), 8, 8, 0, 0, 8, 0, 0, 8, copy)
                    .isSuccess());
    // Three blocks are held: the fill's device block and the rectangle copy's device and host
    // blocks.
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live + 3);
    // Destroying a future waits for its work, so the stream runs again first.
    cudacpu::testing::resumeStream(stream);
    fill.reset();
    copy.reset();
    EXPECT_EQ(cudacpu::testing::liveAllocations(0), live);
}

// The copy kind shows in the message of a copy the runtime refuses.
TEST_F(CudaTransferTest, CopyKindsFollowThePlatformsOfTheBlocks)
{
    struct Case {
        bool sourceOnDevice;
        bool targetOnDevice;
        int kind;
    };
    // A host source to a device target gives kind 1, device to host 2, device to device 3; linear
    // and rectangle copies report the same kind.
    for (const Case& c : {Case{false, true, 1}, Case{true, false, 2}, Case{true, true, 3}}) {
        const auto block = [&](bool onDeviceMemory) { return onDeviceMemory ? onDevice(64) : onHost(64); };
        const std::string message = "Error copying cuda memory: cudaErrorInvalidValue dir: " + std::to_string(c.kind);
        SharedPtr<ITaskFuture> future;
        // Only the next call fails, so each copy gets its own injected failure.
        cudacpu::testing::failNextCall("cudaMemcpyAsync", cudaErrorInvalidValue);
        const Result linear =
            m_device->enqueueMemoryTransfer(*m_queue, block(c.sourceOnDevice), block(c.targetOnDevice), future);
        EXPECT_EQ(linear.getMessage(), message);
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
        cudacpu::testing::failNextCall("cudaMemcpy2DAsync", cudaErrorInvalidValue);
        const Result rectangle = m_device->enqueueMemoryTransfer2D(
            *m_queue, block(c.sourceOnDevice), block(c.targetOnDevice), 8, 8, 0, 0, 8, 0, 0, 8, future);
        EXPECT_EQ(rectangle.getMessage(), message);
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
        EXPECT_EQ(rectangle.getCode(), 1);
        EXPECT_FALSE(future);
    }
}

TEST_F(CudaTransferTest, FailuresToIssueAreCode1)
{
    SharedPtr<ITaskFuture> future;
    // A copy or fill the runtime refuses to issue is code 1, names the error, and hands out no
    // future.
    cudacpu::testing::failNextCall("cudaMemcpyAsync", cudaErrorInvalidValue);
    const Result copy = m_device->enqueueMemoryTransfer(*m_queue, onHost(8), onDevice(8), future);
    EXPECT_EQ(copy.getCode(), 1);
    EXPECT_STREQ(copy.getMessage(), "Error copying cuda memory: cudaErrorInvalidValue dir: 1");
    cudacpu::testing::failNextCall("cudaMemsetAsync", cudaErrorInvalidValue);
    const Result fill = m_device->enqueueFillBuffer(*m_queue, onDevice(8), 0, future);
    EXPECT_EQ(fill.getCode(), 1);
    EXPECT_STREQ(fill.getMessage(), "Error filling cuda memory: cudaErrorInvalidValue");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    EXPECT_FALSE(future);
}

TEST_F(CudaTransferTest, AnUnrecordedCopyIsWaitedForAndAFailedWaitIsNotLeftOnTheThread)
{
    SharedPtr<ITaskFuture> future;
    // Both cudaEventRecord and cudaStreamSynchronize are failed; the record error is the one
    // reported, the synchronize error is not left on the thread, and no future is handed out.
    cudacpu::testing::failNextCall("cudaEventRecord", cudaErrorInvalidResourceHandle);
    cudacpu::testing::failNextCall("cudaStreamSynchronize", cudaErrorInvalidValue);
    const Result copy = m_device->enqueueMemoryTransfer(*m_queue, onHost(8), onDevice(8), future);
    EXPECT_EQ(copy.getCode(), 1);
    EXPECT_STREQ(copy.getMessage(), "Error recording cuda event: cudaErrorInvalidResourceHandle");
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    EXPECT_FALSE(future);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
