// Streams: their work runs in order, each operation once what it follows is done, without a thread
// of the stream's own: the thread that makes a queue ready starts its next operation
// (ready_queues.h). The legacy default stream of a device orders with that device's blocking
// streams as the runtime's legacy stream does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <cuda_runtime.h>

namespace cudacpu::detail {

class StreamQueue;

// "The stream whose work `queue` holds has completed its work number `seq`."
struct StreamPoint {
    std::shared_ptr<StreamQueue> queue;
    std::uint64_t seq = 0;
};

// Completes the operation a queue runs: called once, from any thread, when it is done.
class TaskDone {
public:
    explicit TaskDone(StreamQueue& queue)
        : m_queue(&queue)
    {
    }
    void operator()() const;

private:
    StreamQueue* m_queue;
};

// The work of one stream. While it has work the queue holds itself and is in the hands of the
// threads that advance queues: on one's list of queues to advance, registered with the queue whose
// point its next operation waits for, or running that operation. It holds no thread: a queue
// waiting for a point or for the workers is advanced again by whoever reaches the point or
// completes the operation.
class StreamQueue : public std::enable_shared_from_this<StreamQueue> {
public:
    StreamQueue(int device, bool blocking);
    StreamQueue(const StreamQueue&) = delete;
    StreamQueue& operator=(const StreamQueue&) = delete;

    int device() const { return m_device; }
    // The stamp the queue was made at: every queue made and every operation queued takes the next
    // stamp of one clock, so that a wait can tell the work queued before it from later work.
    std::uint64_t made() const { return m_made; }
    // Whether the legacy default stream orders with the queue's work.
    bool blocking() const { return m_blocking; }

    // What enqueueing gave: the work's sequence number, and whether the queue was idle, in which
    // case the caller hands it over (advanceReady) once it holds no lock.
    struct Queued {
        std::uint64_t seq;
        bool handOver;
    };
    // Appends work that runs to its end, at once, once `after` are reached (an event's record, a
    // wait). Throws std::bad_alloc, queueing nothing, when the memory cannot be had. Waits for
    // nothing.
    Queued enqueue(std::function<void()> work, std::vector<StreamPoint> after);
    // The same for work that completes later: `start` hands the work on (to the workers), which
    // calls the TaskDone it was given once done.
    Queued enqueueStarting(std::function<void(TaskDone)> start, std::vector<StreamPoint> after);
    std::uint64_t lastEnqueued();
    // The number of the last work queued at or before `stamp`, which later work never changes;
    // takes no memory.
    std::uint64_t lastEnqueuedBy(std::uint64_t stamp);
    bool reached(std::uint64_t seq);
    void waitFor(std::uint64_t seq);
    void drain() { waitFor(lastEnqueued()); }
    void setPaused(bool paused);
    // Whether the work queued stands still because it waits, directly or through other streams, for
    // work that a paused stream holds back.
    bool heldBack();
    // Lets the queue go once the work queued so far is done; it waits for nothing. Called once, and
    // nothing is enqueued after it.
    void stop();

    // Starts the next operation once it may start, or leaves the queue where what it waits for
    // will hand it back. Only the thread the queue was handed to calls it (advanceReady).
    void advance();

private:
    friend class TaskDone;
    friend class ReadyQueues;
    // A task's number is its place in the queue; it keeps the stamp it was queued at.
    struct Task {
        std::uint64_t stamp;
        std::function<void()> work;          // runs to its end as the queue advances, or
        std::function<void(TaskDone)> start; // hands the work on, to complete later
        std::vector<StreamPoint> after;
    };
    Queued append(Task task);
    // Registers `waiter` to be advanced once the work numbered `seq` has completed; false, leaving
    // it, when it has.
    bool addWaiter(StreamQueue& waiter, std::uint64_t seq);
    void complete();

    const int m_device;
    const bool m_blocking;
    const std::uint64_t m_made;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    // Changed under the mutex; atomic so that a waiter can spin on them before it locks.
    std::atomic<std::uint64_t> m_enqueued{0};
    std::atomic<std::uint64_t> m_completed{0};
    bool m_paused = false;
    bool m_stopping = false;
    // The queue has work and is in the hands of the threads that advance queues; m_self holds it
    // meanwhile.
    bool m_scheduled = false;
    std::shared_ptr<StreamQueue> m_self;
    // Left by advance() while paused: resuming hands it over again.
    bool m_parked = false;
    // A task has been taken and has not completed; while it waits for the work it must follow,
    // m_awaited holds those points (empty once the task runs). Only the thread that advances the
    // queue changes them, under the mutex.
    bool m_busy = false;
    Task m_current;
    std::vector<StreamPoint> m_awaited;
    // Queues whose next operation waits for work of this one, linked through m_nextWaiter, each
    // with the number it waits for.
    StreamQueue* m_waiters = nullptr;
    StreamQueue* m_nextWaiter = nullptr;
    std::uint64_t m_waitingFor = 0;
    // The list of queues a thread is to advance (ready_queues.cpp).
    StreamQueue* m_nextReady = nullptr;
};

// What a stream handle names: its queue. Letting go of the last reference (the handle's
// destruction, or the end of a runtime call that used it) stops the queue: the work queued still
// runs, and no one waits for it.
class Stream {
public:
    // Throws std::bad_alloc when its record cannot be had.
    Stream(int device, unsigned flags, bool legacy);
    ~Stream() { m_queue->stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int device() const { return m_queue->device(); }
    bool legacy() const { return m_legacy; }
    bool blocking() const { return m_queue->blocking(); }
    StreamQueue& queue() { return *m_queue; }
    StreamPoint pointAt(std::uint64_t seq) const { return {m_queue, seq}; }

    void waitFor(std::uint64_t seq) { m_queue->waitFor(seq); }
    void drain() { m_queue->drain(); }

private:
    const bool m_legacy;
    const std::shared_ptr<StreamQueue> m_queue;
};

// The stream a handle names (0 and cudaStreamLegacy: the current device's legacy stream); null
// for an unknown handle.
std::shared_ptr<Stream> resolveStream(cudaStream_t handle);
// Enqueues `work` on `stream` after the work it must follow: its own earlier work, and across
// streams as the legacy default stream demands; `extra` adds more points to wait for.
std::uint64_t submit(const std::shared_ptr<Stream>& stream, std::function<void()> work,
                     std::vector<StreamPoint> extra = {});
// The same for work that completes later (StreamQueue::enqueueStarting).
std::uint64_t submitStarting(const std::shared_ptr<Stream>& stream, std::function<void(TaskDone)> start);
// Waits for the work queued on `device` (every device when negative) before the call, a destroyed
// stream's included, and for none queued after it; takes no memory.
void synchronizeDevice(int device);
void synchronizeAllDevices();
void resumeAllStreams();
// Whether a thread outside the streams waits in a runtime call for work a paused stream holds back.
bool hostWaitHeldBack();

} // namespace cudacpu::detail
