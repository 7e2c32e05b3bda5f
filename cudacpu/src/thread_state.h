// What the stand-in keeps for a thread that advances streams or works for the pool: kept in a key
// of the threads' specific data rather than thread-local storage, which the C library gives a loaded
// module's threads lazily; reading it takes no lock and allocates nothing.
#pragma once

namespace cudacpu::detail {

class StreamQueue;

struct ThreadState {
    static constexpr unsigned kNotAWorker = ~0u;
    unsigned worker = kNotAWorker; // the pool's number of the thread, when it is a worker
    // Set when a worker posts a job it may claim itself once it returns to the pool.
    bool claimsPosted = false;
    // The queues the thread is to advance (ready_queues.cpp), linked through their m_nextReady,
    // while it advances queues.
    StreamQueue* firstReady = nullptr;
    StreamQueue* lastReady = nullptr;
    bool advancing = false;
};

// The calling thread's state; null when it has none.
ThreadState* threadState();

// Gives the calling thread `state` for the object's lifetime (the previous one after it). False
// when the system has no key to keep it in: the thread then has none.
class ScopedThreadState {
public:
    explicit ScopedThreadState(ThreadState& state);
    ~ScopedThreadState();
    ScopedThreadState(const ScopedThreadState&) = delete;
    ScopedThreadState& operator=(const ScopedThreadState&) = delete;

private:
    ThreadState* const m_previous;
    bool m_set = false;
};

} // namespace cudacpu::detail
