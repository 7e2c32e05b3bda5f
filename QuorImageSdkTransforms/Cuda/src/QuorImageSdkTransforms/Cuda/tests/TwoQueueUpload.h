// Frames of one instance pushed on two queues: a renderer uploads its tables on the queue of the
// frame that staged them, so a frame pushed on another queue meanwhile must wait for that upload.
#pragma once

#include "TransformTestDoubles.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace TestSupport {

// How to build a renderer's instance and its two input frames. Every call of makeInput makes a
// fresh sample (in-place renderers rewrite theirs); a frame's rows are rowBytes wide, the padding
// of the output's pitch left out.
struct TwoQueueCase {
    std::function<SharedPtr<QuorImageSdk::Transform::ITransformInstance>()> makeInstance;
    std::function<SharedPtr<IAsyncSample>(int frame)> makeInput;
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
    // Time enough for the other queue to finish a small frame if nothing holds it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cudaStreamQuery(asCudaStream(other)), cudaErrorNotReady) << "the other queue waits for the upload";
    cudacpu::testing::resumeStream(asCudaStream(uploading));
    EXPECT_EQ(renderedRows(first, c.rowBytes, c.rows), expected[0]);
    EXPECT_EQ(renderedRows(second, c.rowBytes, c.rows), expected[1]);
}
#endif

} // namespace TestSupport
