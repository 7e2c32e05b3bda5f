// Failures of the runtime calls that tear a frame's work down: the release of its output sample and
// futures, of its input, of the instance with the renderer's tables and of the queue. None of them
// can be handed back, so none may stay on the thread: a later push on another queue must neither
// fail nor be blamed for it.
#pragma once

#include "TwoQueueUpload.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

#if defined(CUDACPU_STANDIN)
namespace TeardownDetail {

namespace Transform = QuorImageSdk::Transform;

// One frame of the case through a fresh instance on a queue of its own, rendered and waited for.
struct RenderedFrame {
    SharedPtr<ICommandQueueProvider> queue = makeQueue();
    SharedPtr<Transform::ITransformInstance> instance;
    SharedPtr<IAsyncSample> input;
    SharedPtr<IAsyncSample> output;
    std::vector<uint8_t> rows;

    RenderedFrame(const TwoQueueCase& c, IMemoryAllocator& allocator)
        : instance(c.makeInstance())
        , input(c.makeInput(0))
    {
        const Result pushed = instance->push(input, queue.get(), allocator, allocator, output);
        EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        rows = renderedRows(output, c.rowBytes, c.rows);
    }

    // Releases the frame's work in the order a host lets it go.
    void tearDown()
    {
        output.reset();
        input.reset();
        instance.reset();
        queue.reset();
    }
};

// The teardown's runtime calls by name, counted while a first frame is torn down, with the
// frame's rows.
inline std::map<std::string, uint64_t> countTeardownCalls(const TwoQueueCase& c, IMemoryAllocator& allocator,
                                                          std::vector<uint8_t>& rows)
{
    RenderedFrame frame(c, allocator);
    rows = frame.rows;
    cudacpu::testing::startCountingCalls();
    frame.tearDown();
    return cudacpu::testing::callCounts();
}

// Fails the occurrence-th call of function in the teardown of a rendered frame, then pushes a
// frame through another instance, made before the teardown, on a fresh queue.
inline void failTeardownCall(const TwoQueueCase& c, IMemoryAllocator& allocator, const std::string& function,
                             uint64_t occurrence, Transform::ITransformInstance& other,
                             const std::vector<uint8_t>& expected)
{
    SCOPED_TRACE(function + " #" + std::to_string(occurrence));
    const SharedPtr<ICommandQueueProvider> otherQueue = makeQueue();
    RenderedFrame frame(c, allocator);
    cudacpu::testing::startCountingCalls();
    cudacpu::testing::failCall(function, occurrence, cudaErrorInvalidValue);
    frame.tearDown();
    ASSERT_GE(cudacpu::testing::callCounts()[function], occurrence) << "the failing call was made";
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "the failure is left on the thread";

    SharedPtr<IAsyncSample> output;
    const Result pushed = other.push(c.makeInput(0), otherQueue.get(), allocator, allocator, output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    EXPECT_EQ(renderedRows(output, c.rowBytes, c.rows), expected);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
}

} // namespace TeardownDetail

// A failed destruction of a future's event or of a queue's stream, then a push on another queue
// of the same thread: the push succeeds with the right picture.
inline void expectAFailedReleaseLeavesAnotherQueuesPushAlone(const TwoQueueCase& c, IMemoryAllocator& allocator)
{
    std::vector<uint8_t> expected;
    TeardownDetail::countTeardownCalls(c, allocator, expected);
    const SharedPtr<QuorImageSdk::Transform::ITransformInstance> other = c.makeInstance();
    for (const char* function : {"cudaEventDestroy", "cudaStreamDestroy"}) {
        TeardownDetail::failTeardownCall(c, allocator, function, 1, *other, expected);
    }
}

// Fails every runtime call of a rendered frame's teardown in turn, once each: no error is left on
// the thread, and the next push, through another instance on a fresh queue, succeeds with the
// right picture.
inline void expectEveryTeardownFailureToBeConsumed(const TwoQueueCase& c, IMemoryAllocator& allocator)
{
    std::vector<uint8_t> expected;
    const std::map<std::string, uint64_t> counts = TeardownDetail::countTeardownCalls(c, allocator, expected);
    ASSERT_TRUE(counts.contains("cudaEventDestroy") && counts.contains("cudaStreamDestroy"));
    const SharedPtr<QuorImageSdk::Transform::ITransformInstance> other = c.makeInstance();
    for (const auto& [function, count] : counts) {
        for (uint64_t occurrence = 1; occurrence <= count; ++occurrence) {
            TeardownDetail::failTeardownCall(c, allocator, function, occurrence, *other, expected);
        }
    }
}
#endif

} // namespace TestSupport
