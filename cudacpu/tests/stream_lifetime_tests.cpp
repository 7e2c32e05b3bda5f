// A stream's thread outliving the stream: a finished task may hold the last reference to the
// stream it ran on (an event recorded there, destroyed while its record task runs, does).
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "streams.h"

namespace {

using cudacpu::detail::Stream;

// Drops its stream reference when destroyed, then says so.
struct LastReference {
    std::shared_ptr<Stream> stream;
    std::promise<void> released;
    ~LastReference()
    {
        stream.reset();
        released.set_value();
    }
};

TEST(StreamLifetime, ATaskMayReleaseTheLastReferenceToItsOwnStream)
{
    auto holder = std::make_shared<LastReference>();
    holder->stream = std::make_shared<Stream>(0, 0u, false);
    std::future<void> released = holder->released.get_future();
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();

    std::shared_ptr<Stream> stream = holder->stream;
    stream->enqueue([holder, started] { started.wait(); }, {});
    holder.reset();
    stream.reset();
    go.set_value();

    ASSERT_EQ(std::future_status::ready, released.wait_for(std::chrono::seconds(10)));
    // The stream's thread must end without touching the freed stream: AddressSanitizer reports
    // it if the thread's loop goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace
