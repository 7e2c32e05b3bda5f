// A stream's lifetime against the dispatcher that runs its work: the last reference may go with one
// of its tasks.
#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "streams.h"

namespace {

using cudacpu::detail::Stream;

TEST(StreamLifetime, ATaskMayDropTheLastReferenceToItsOwnStream)
{
    auto stream = std::make_shared<Stream>(0, cudaStreamNonBlocking, false);
    std::promise<void> released;
    std::shared_future<void> isReleased = released.get_future().share();
    auto laterRan = std::make_shared<std::promise<void>>();
    std::future<void> ran = laterRan->get_future();
    // The first task holds the only reference once the test lets go of its own; the dispatcher
    // then destroys the stream and must still run the task queued after it.
    stream->enqueue(
        [keep = stream, isReleased]() mutable {
            isReleased.wait();
            keep.reset();
        },
        {});
    stream->enqueue([laterRan] { laterRan->set_value(); }, {});
    stream.reset();
    released.set_value();
    EXPECT_EQ(ran.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

} // namespace
