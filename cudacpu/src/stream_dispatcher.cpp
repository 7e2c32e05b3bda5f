#include "stream_dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>

#include "resource_faults.h"
#include "spin_wait.h"
#include "streams.h"

namespace cudacpu::detail {

// The queues handed to the dispatcher, in order, linked through their m_nextReady. Made in place and
// kept until exit, as the thread runs until then.
class ReadyQueues {
public:
    void start()
    {
        std::lock_guard lock(m_starting);
        if (m_started.load(std::memory_order_acquire))
            return;
        try {
            startThread(Resource::StreamDispatcher, [this] { serve(); }).detach();
        } catch (const std::system_error&) {
            throw std::bad_alloc();
        }
        m_started.store(true, std::memory_order_release);
    }

    void push(StreamQueue& queue)
    {
        {
            std::lock_guard lock(m_mutex);
            queue.m_nextReady = nullptr;
            (m_last != nullptr ? m_last->m_nextReady : m_first) = &queue;
            m_last = &queue;
            m_pushed.fetch_add(1, std::memory_order_release);
        }
        m_available.notify_one();
    }

private:
    // The next queue, once there is one; `popped` counts the queues taken so far.
    StreamQueue& pop(std::uint64_t& popped)
    {
        spinUntil([&] { return m_pushed.load(std::memory_order_acquire) != popped; });
        std::unique_lock lock(m_mutex);
        m_available.wait(lock, [this] { return m_first != nullptr; });
        ++popped;
        StreamQueue& queue = *m_first;
        m_first = queue.m_nextReady;
        if (m_first == nullptr)
            m_last = nullptr;
        return queue;
    }

    void serve()
    {
        std::uint64_t popped = 0;
        for (;;)
            pop(popped).advance();
    }

    std::mutex m_starting;
    std::atomic<bool> m_started{false};
    std::mutex m_mutex;
    std::condition_variable m_available;
    std::atomic<std::uint64_t> m_pushed{0}; // queues ever handed over, so that the thread can spin on it
    StreamQueue* m_first = nullptr;
    StreamQueue* m_last = nullptr;
};

namespace {

ReadyQueues& readyQueues()
{
    alignas(ReadyQueues) static unsigned char storage[sizeof(ReadyQueues)];
    static ReadyQueues* const r = new (storage) ReadyQueues;
    return *r;
}

} // namespace

void startDispatcher()
{
    readyQueues().start();
}

void dispatch(StreamQueue& queue)
{
    readyQueues().push(queue);
}

} // namespace cudacpu::detail
