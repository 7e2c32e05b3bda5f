// Frames of one instance pushed on two queues: a renderer uploads its tables on the queue of the
// frame that staged them, so a frame pushed on another queue meanwhile must wait for that upload.
#pragma once

#include "TransformTestDoubles.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace TestSupport {

// How to build a renderer's instance and its input frames. Every call of makeInput makes a fresh
// sample (in-place renderers rewrite theirs); a frame's rows are rowBytes wide, the padding of the
// output's pitch left out. makeRefusedInput, for the refused-first-frame variant, makes a frame
// whose push is refused after updateFrame has staged the tables and before they are uploaded
// (a frame the render refuses, or a valid one with a failure of the stand-in armed).
struct TwoQueueCase {
    std::function<SharedPtr<QuorImageSdk::Transform::ITransformInstance>()> makeInstance;
    std::function<SharedPtr<IAsyncSample>(int frame)> makeInput;
    std::function<SharedPtr<IAsyncSample>()> makeRefusedInput;
    uint64_t rowBytes = 0;
    uint32_t rows = 0;
};

inline std::vector<uint8_t> renderedRows(const SharedPtr<IAsyncSample>& output, uint64_t rowBytes, uint32_t rows)
{
    std::vector<uint8_t> bytes(rowBytes * rows);
    if (!output) {
        ADD_FAILURE() << "no output";
        return bytes;
    }
    EXPECT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
    const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
    EXPECT_EQ(cudaMemcpy2D(bytes.data(), rowBytes, output->getBuffer()->data(), pitch, rowBytes, rows,
                           cudaMemcpyDeviceToHost),
              cudaSuccess);
    return bytes;
}

#if defined(CUDACPU_STANDIN)
// A makeRefusedInput for a renderer whose push allocates device memory: a valid frame of
// makeInput, with the next device allocation failed.
inline std::function<SharedPtr<IAsyncSample>()>
refusedByAFailedAllocation(std::function<SharedPtr<IAsyncSample>(int frame)> makeInput)
{
    return [makeInput = std::move(makeInput)] {
        const SharedPtr<IAsyncSample> frame = makeInput(0);
        cudacpu::testing::failNextCall("cudaMalloc", cudaErrorMemoryAllocation);
        return frame;
    };
}

// Frames 0 and 1 through a fresh instance on one queue give the expectation. Then, on another
// fresh instance, frame 0 goes on a paused queue and frame 1 on a second queue: the second queue
// must not finish before the first is resumed, and both frames must equal the expectation.
inline void expectAnotherQueueWaitsForTheUpload(const TwoQueueCase& c, IMemoryAllocator& allocator)
{
    namespace Transform = QuorImageSdk::Transform;
    std::vector<std::vector<uint8_t>> expected;
    {
        const SharedPtr<ICommandQueueProvider> queue = makeQueue();
        const SharedPtr<Transform::ITransformInstance> instance = c.makeInstance();
        for (int frame = 0; frame < 2; ++frame) {
            SharedPtr<IAsyncSample> output;
            const Result pushed = instance->push(c.makeInput(frame), queue.get(), allocator, allocator, output);
            ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
            expected.push_back(renderedRows(output, c.rowBytes, c.rows));
        }
    }
    ASSERT_NE(expected[0], std::vector<uint8_t>(expected[0].size(), 0)) << "a frame that shows a missing table";

    const SharedPtr<ICommandQueueProvider> uploading = makeQueue();
    const SharedPtr<ICommandQueueProvider> other = makeQueue();
    const SharedPtr<Transform::ITransformInstance> instance = c.makeInstance();
    const SharedPtr<IAsyncSample> firstInput = c.makeInput(0);
    const SharedPtr<IAsyncSample> secondInput = c.makeInput(1);
    cudacpu::testing::pauseStream(asCudaStream(uploading));
    SharedPtr<IAsyncSample> first;
    SharedPtr<IAsyncSample> second;
    Result pushed = instance->push(firstInput, uploading.get(), allocator, allocator, first);
    EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    pushed = instance->push(secondInput, other.get(), allocator, allocator, second);
    EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    EXPECT_TRUE(heldBackOnceSettled(asCudaStream(other))) << "the other queue waits for the upload";
    cudacpu::testing::resumeStream(asCudaStream(uploading));
    EXPECT_EQ(renderedRows(first, c.rowBytes, c.rows), expected[0]);
    EXPECT_EQ(renderedRows(second, c.rowBytes, c.rows), expected[1]);
}

// A refused first push leaves the staged tables to the next one. Frames 1 and 2 after a refused
// frame on one queue give the expectation. Then, on a fresh instance, the refused frame goes on a
// queue, frame 1 on a second, paused queue, and frame 2 on the first queue: the first queue must
// not finish before the second (which uploads the tables) is resumed.
inline void expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(const TwoQueueCase& c,
                                                                       IMemoryAllocator& allocator)
{
    namespace Transform = QuorImageSdk::Transform;
    const auto pushRefused = [&](Transform::ITransformInstance& instance, ICommandQueueProvider* queue) {
        SharedPtr<IAsyncSample> output;
        const Result refused = instance.push(c.makeRefusedInput(), queue, allocator, allocator, output);
        EXPECT_FALSE(refused.isSuccess()) << "the first frame is refused";
    };
    std::vector<std::vector<uint8_t>> expected;
    {
        const SharedPtr<ICommandQueueProvider> queue = makeQueue();
        const SharedPtr<Transform::ITransformInstance> instance = c.makeInstance();
        pushRefused(*instance, queue.get());
        for (int frame = 1; frame < 3; ++frame) {
            SharedPtr<IAsyncSample> output;
            const Result pushed = instance->push(c.makeInput(frame), queue.get(), allocator, allocator, output);
            ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
            expected.push_back(renderedRows(output, c.rowBytes, c.rows));
        }
    }

    const SharedPtr<ICommandQueueProvider> refusing = makeQueue();
    const SharedPtr<ICommandQueueProvider> uploading = makeQueue();
    const SharedPtr<Transform::ITransformInstance> instance = c.makeInstance();
    pushRefused(*instance, refusing.get());
    const SharedPtr<IAsyncSample> firstInput = c.makeInput(1);
    const SharedPtr<IAsyncSample> secondInput = c.makeInput(2);
    cudacpu::testing::pauseStream(asCudaStream(uploading));
    SharedPtr<IAsyncSample> first;
    SharedPtr<IAsyncSample> second;
    Result pushed = instance->push(firstInput, uploading.get(), allocator, allocator, first);
    EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    pushed = instance->push(secondInput, refusing.get(), allocator, allocator, second);
    EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    EXPECT_TRUE(heldBackOnceSettled(asCudaStream(refusing))) << "the first queue waits for the upload";
    cudacpu::testing::resumeStream(asCudaStream(uploading));
    EXPECT_EQ(renderedRows(first, c.rowBytes, c.rows), expected[0]);
    EXPECT_EQ(renderedRows(second, c.rowBytes, c.rows), expected[1]);
}
#endif

} // namespace TestSupport
