// A stream's lifetime against the thread that advances its queue: the last reference may go with
// one of its tasks.
#include <memory>

#include <gtest/gtest.h>

#include "streams.h"

namespace {

using cudacpu::detail::Stream;
using cudacpu::detail::StreamQueue;

TEST(StreamLifetime, ATaskMayDropTheLastReferenceToItsOwnStream)
{
    auto stream = std::make_shared<Stream>(0, cudaStreamNonBlocking, false);
    // The queue holds itself while it has work; paused, it keeps both tasks queued.
    StreamQueue& queue = stream->queue();
    queue.setPaused(true);
    bool laterRan = false;
    // The first task holds the only reference once the test lets go of its own: it destroys the
    // stream as it runs, and the task queued after it must still run.
    cudacpu::detail::submit(stream, [keep = stream]() mutable { keep.reset(); });
    cudacpu::detail::submit(stream, [&laterRan] { laterRan = true; });
    stream.reset();
    queue.setPaused(false);
    EXPECT_TRUE(laterRan);
}

} // namespace
