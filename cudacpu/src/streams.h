// Streams: each runs its work in order on a thread of its own while it has work. The legacy default stream of a device
// orders with that device's blocking streams as the runtime's legacy stream does.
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

#include "block_reservations.h"

namespace cudacpu::detail {

class StreamQueue;

// "The stream whose work `queue` holds has completed its work number `seq`."
struct StreamPoint {
    std::shared_ptr<StreamQueue> queue;
    std::uint64_t seq = 0;
};

// The work of one stream and the thread that runs it in order. The thread exists only while the
// stream has work: an enqueue starts it when none runs, and it ends once it finds the queue empty,
// decided under the queue's mutex, so that an enqueue racing with its end is either taken by it or
// starts a new one. The thread holds the queue while it runs; points hold the queue as well, so
// that letting one go never does more than free memory, wherever that happens.
class StreamQueue : public std::enable_shared_from_this<StreamQueue> {
public:
    StreamQueue(int device, bool blocking)
        : m_device(device)
        , m_blocking(blocking)
    {
    }
    StreamQueue(const StreamQueue&) = delete;
    StreamQueue& operator=(const StreamQueue&) = delete;

    int device() const { return m_device; }
    // Whether the legacy default stream orders with the queue's work.
    bool blocking() const { return m_blocking; }

    // Appends work that starts once `after` are reached; returns its sequence number. Throws
    // std::bad_alloc, queueing nothing, when the memory or the thread to run it cannot be had.
    std::uint64_t enqueue(std::function<void()> work, std::vector<StreamPoint> after);
    std::uint64_t lastEnqueued();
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
    // The scheduler with which the thread joins in running its launches' blocks, made by the
    // reservation of a launch (under a SlotHold); each thread frees it as it ends.
    SchedulerSlot& blockSlot() { return m_blocks; }

    // Keeps a running thread of the queue from ending, and so from freeing the slot, while a launch
    // reserves blocks in the slot and queues the work that runs them.
    class SlotHold {
    public:
        explicit SlotHold(StreamQueue& queue);
        ~SlotHold();
        SlotHold(const SlotHold&) = delete;
        SlotHold& operator=(const SlotHold&) = delete;

    private:
        StreamQueue& m_queue;
    };

private:
    struct Task {
        std::uint64_t seq;
        std::function<void()> work;
        std::vector<StreamPoint> after;
    };
    // The thread's body.
    static void run(const std::shared_ptr<StreamQueue>& queue);
    // The next task to run, once it may start, after the task numbered `taken`; false once the
    // thread ends (the queue empty and no hold), its slot freed, with `stopped` set when the queue
    // was stopped by then.
    bool takeNext(Task& task, std::uint64_t taken, bool& stopped);

    const int m_device;
    const bool m_blocking;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    // Changed under the mutex; atomic so that a waiter can spin on them before it locks.
    std::atomic<std::uint64_t> m_enqueued{0};
    std::atomic<std::uint64_t> m_completed{0};
    bool m_paused = false;
    bool m_stopping = false;
    bool m_threadRunning = false;
    unsigned m_slotHolds = 0;
    // A task has been taken and has not completed; while it waits for the work it must follow,
    // m_awaited holds those points (empty once the task runs).
    bool m_busy = false;
    std::vector<StreamPoint> m_awaited;
    SchedulerSlot m_blocks;
};

// What a stream handle names: its queue. Letting go of the last reference (the handle's
// destruction, or the end of a runtime call that used it) stops the queue: its thread, if one
// runs, finishes the work queued and ends on its own, so that no one waits for it.
class Stream {
public:
    // Throws std::bad_alloc when its record cannot be had; starts no thread.
    Stream(int device, unsigned flags, bool legacy);
    ~Stream() { m_queue->stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int device() const { return m_queue->device(); }
    bool legacy() const { return m_legacy; }
    bool blocking() const { return m_queue->blocking(); }
    StreamQueue& queue() { return *m_queue; }
    StreamPoint pointAt(std::uint64_t seq) const { return {m_queue, seq}; }

    std::uint64_t enqueue(std::function<void()> work, std::vector<StreamPoint> after)
    {
        return m_queue->enqueue(std::move(work), std::move(after));
    }
    void waitFor(std::uint64_t seq) { m_queue->waitFor(seq); }
    void drain() { m_queue->drain(); }
    SchedulerSlot& blockSlot() { return m_queue->blockSlot(); }

private:
    const bool m_legacy;
    const std::shared_ptr<StreamQueue> m_queue;
};

// Waits while kMaxEndingStreamThreads threads of destroyed streams are still at their work.
void waitForEndingStreams();

// The stream a handle names (0 and cudaStreamLegacy: the current device's legacy stream); null
// for an unknown handle.
std::shared_ptr<Stream> resolveStream(cudaStream_t handle);
// Enqueues `work` on `stream` after the work it must follow: its own earlier work, and across
// streams as the legacy default stream demands; `extra` adds more points to wait for.
std::uint64_t submit(const std::shared_ptr<Stream>& stream, std::function<void()> work,
                     std::vector<StreamPoint> extra = {});
// Waits for the work queued so far on `device` (every device when negative), a destroyed stream's
// included.
void synchronizeDevice(int device);
void synchronizeAllDevices();
void resumeAllStreams();
// Whether a thread outside the streams waits in a runtime call for work a paused stream holds back.
bool hostWaitHeldBack();

} // namespace cudacpu::detail
