// Streams: each runs its work in order on its own thread. The legacy default stream of a device
// orders with that device's blocking streams as the runtime's legacy stream does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cuda_runtime.h>

#include "block_reservations.h"

namespace cudacpu::detail {

class Stream;

// "Stream `stream` has completed its work number `seq`."
struct StreamPoint {
    std::shared_ptr<Stream> stream;
    std::uint64_t seq = 0;
};

class Stream {
public:
    Stream(int device, unsigned flags, bool legacy);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int device() const { return m_device; }
    bool legacy() const { return m_legacy; }
    bool blocking() const { return !m_legacy && (m_flags & cudaStreamNonBlocking) == 0; }

    // Appends work that starts once `after` are reached; returns its sequence number.
    std::uint64_t enqueue(std::function<void()> work, std::vector<StreamPoint> after);
    std::uint64_t lastEnqueued();
    bool reached(std::uint64_t seq);
    void waitFor(std::uint64_t seq);
    void drain() { waitFor(lastEnqueued()); }
    void setPaused(bool paused);
    // Whether the work queued on the stream stands still because it waits, directly or through
    // other streams, for work that a paused stream holds back.
    bool heldBack();
    // The scheduler with which the stream's thread joins in running its launches' blocks, made by
    // the reservation of a launch; the thread frees it as it ends.
    SchedulerSlot& blockSlot() { return m_queue->blocks; }

private:
    struct Task {
        std::uint64_t seq;
        std::function<void()> work;
        std::vector<StreamPoint> after;
    };
    // What the stream's thread works through. The thread holds it too: a task may drop the last
    // reference to the stream, whose destructor then runs on the stream's own thread and detaches
    // it, and the thread must still be able to finish.
    struct WorkQueue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Task> tasks;
        // Changed under the mutex; atomic so that a waiter can spin on them before it locks.
        std::atomic<std::uint64_t> enqueued{0};
        std::atomic<std::uint64_t> completed{0};
        bool paused = false;
        bool stopping = false;
        // A task has been taken and has not completed; while it waits for the work it must follow,
        // awaited holds those points (empty once the task runs).
        bool busy = false;
        std::vector<StreamPoint> awaited;
        SchedulerSlot blocks;
    };
    static void run(WorkQueue& queue);

    const int m_device;
    const unsigned m_flags;
    const bool m_legacy;
    const std::shared_ptr<WorkQueue> m_queue;
    std::thread m_thread;
};

// The stream a handle names (0 and cudaStreamLegacy: the current device's legacy stream); null
// for an unknown handle.
std::shared_ptr<Stream> resolveStream(cudaStream_t handle);
// Enqueues `work` on `stream` after the work it must follow: its own earlier work, and across
// streams as the legacy default stream demands; `extra` adds more points to wait for.
std::uint64_t submit(const std::shared_ptr<Stream>& stream, std::function<void()> work,
                     std::vector<StreamPoint> extra = {});
// Waits for every stream of `device` to finish the work queued so far.
void synchronizeDevice(int device);
void synchronizeAllDevices();
void resumeAllStreams();
// Whether a thread outside the streams waits in a runtime call for work a paused stream holds back.
bool hostWaitHeldBack();

} // namespace cudacpu::detail
