// Runs the threads of one block as cooperative fibers on the calling OS thread. Threads switch
// only at barriers and warp operations.
//
// A block starts as a plain loop over its threads on one runner fiber, with the thread index
// advanced in place and no per-thread bookkeeping. The first time a thread waits at a barrier or a
// warp operation the block turns into tracked fibers from that point on: the threads before it
// have returned (and count as returned from then on), the waiting thread keeps the runner's stack,
// and the threads after it start on further runners. Threads run in the same order in both cases,
// so a block computes the same either way.
//
// Threads start in index order, and those a barrier or warp operation releases go on in the order
// they arrived, the one that completed it first. Another thread order (thread_order.h) lists the
// threads of each block in the order they start; threads released together then go on in that
// order too, the one that completed the meeting point included.
//
// The fibers ("runners") belong to the OS thread and are kept from block to block, so a block
// starts no fiber of its own. The first runner has a stack of the scheduler's own; the others take
// theirs from the pool shared by all threads that run blocks (fiber_stacks.h), all of a block's at
// once when it first needs a second runner, and leave with them after the chunk of blocks. A thread that has to wait hands the OS thread straight to the next
// runner that can go on; the thread's own OS-level context ("main") runs only when no runner can.
//
// A thread arriving at __syncthreads() parks: its registers and the address it continues at go to
// its machine context, one cache line. The usual arrival (a released thread is ready to go on) is
// handled in a few dozen instructions of assembly on the state in m_sync; any other arrival does
// its bookkeeping and chooses the next context on a stack of its own. A parked thread keeps
// nothing hot but that line and its frames, which it touches again only when it goes on, so a
// block's threads stay in the first-level cache. Sanitizer builds wait at every barrier through
// the switch they annotate.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fiber_context.h"
#include "fiber_stacks.h"
#include "sanitizer_fibers.h"
#include "sync_state.h"
#include "thread_order.h"
#include <cuda_runtime.h>

namespace cudacpu::detail {

struct KernelJob {
    KernelThunk thunk;
    KernelLoop loop;
    std::shared_ptr<const void> closure;
    dim3 grid;
    dim3 block;
    std::size_t sharedMem;
    ThreadOrder order;
    std::size_t staticShared;               // the bytes of shared memory before the dynamic part
    const StaticSharedLayout* staticLayout; // the kernel's static shared variables, or null
    std::string_view name;                  // the kernel's, empty when unknown
};

// What a scheduler must hold to run a launch's blocks.
struct BlockShape {
    unsigned threads = 0;
    std::size_t sharedBytes = 0; // static and dynamic shared memory
    bool ordered = false;        // the threads start in an order other than their index order
};

class BlockScheduler {
public:
    BlockScheduler() = default;
    BlockScheduler(const BlockScheduler&) = delete;
    BlockScheduler& operator=(const BlockScheduler&) = delete;
    ~BlockScheduler();

    // The scheduler running a block on the calling OS thread, or null.
    static BlockScheduler* active();

    // Whether the scheduler holds what blocks of `shape` take.
    bool holds(const BlockShape& shape) const;
    // Takes from the system what blocks of `shape` may take as they run (fiber stacks for all
    // their threads, the threads' state, shared memory), so that running them asks for nothing;
    // throws std::bad_alloc when it cannot be had. Any thread may call it before the scheduler
    // runs blocks: it makes no fiber.
    void reserve(const BlockShape& shape);

    // Runs one block, of a shape reserved for, on the calling OS thread to its end:
    // cudaErrorLaunchOutOfResources when a thread ran out of memory, cudaErrorLaunchFailure when
    // another exception left a thread or its threads wait at barriers or warp operations that can
    // never complete. The scheduler keeps its fibers for the blocks it runs next: it runs blocks
    // on one OS thread only, the one that destroys it.
    cudaError_t run(const KernelJob& job, uint3 blockIndex);
    // Whether the block last run turned into tracked fibers.
    bool ranOnFibers() const { return m_tracking; }
    // Ends the runners but the first and gives their stacks back to the shared pool: the thread
    // that runs the scheduler's blocks, after a chunk of them.
    void returnLentStacks();
    // The kernel of the block running on the calling OS thread whose stack holds the guard page at
    // `address`, or null: what a fault there overflowed.
    static const KernelJob* overflowedAt(const void* address);

    void sync();
    int barrier(int predicate, BarrierReduce reduce);
    unsigned long long warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param, int width);
    unsigned activeMask(const void* site);

private:
    enum class Wait : unsigned char { None, Warp, ActiveMask, Exited };

    // The contexts the OS thread can run: index 0 is main, the others are runner fibers. Each has
    // its machine context (m_machines), the thread it runs (m_contexts) and its stack. What a switch
    // touches is kept apart from the rest and small, so that the contexts of a whole block stay in
    // the first-level cache.
    struct ContextStack {
        FiberStack stack; // none for main
        SanitizerFiber san;
    };

    // Kept for tracked threads only: what each thread's start and end touch, small so that a
    // block's threads take few cache lines,
    struct ThreadState {
        Wait wait = Wait::None;
        unsigned runner = 0;
    };
    // and the warp operation or __activemask() call a thread waits in, set when it starts waiting.
    struct WarpCall {
        WarpOp op = WarpOp::Sync;
        unsigned mask = 0;
        int param = 0;
        int width = 32;
        unsigned long long value = 0;
        unsigned long long result = 0;
        const void* site = nullptr;
    };

    struct WarpState {
        unsigned alive = 0;
        unsigned waiting = 0;
    };

    // pickNext, makeCurrent, switchTo, arrived and arrive are inlined into their callers.
    static void runnerEntry(void* scheduler);
    [[noreturn]] void runnerMain(unsigned runner);
    void prepare(uint3 blockIndex);
    void runThreads(unsigned runner);
    unsigned idleRunner();
    void addRunner();
    void endRunnersFrom(unsigned first);
    unsigned pickNext();
    void makeCurrent(unsigned context);
    void switchTo(unsigned context);
    void arrived();
    void suspend();
    bool arrive();
    static ParkPlan planSync(void* scheduler) noexcept;
    void prepareToPark();
    void enqueue(unsigned runner);
    void queue(unsigned thread);
    void trackFrom(unsigned first);
    void trackThread(unsigned thread, unsigned runner, uint3 index);
    void fallBack();
    void threadExited(unsigned thread);
    bool releaseBarrier();
    bool releaseInOrder(unsigned* runners, unsigned count);
    void prepareOrder(uint3 blockIndex);
    bool tryReleaseWarp(unsigned warp, unsigned lane);
    void releaseWaitingWarps(unsigned warp);
    bool releaseActiveMasks();
    void outOfMemory();
    void abortBlock();

    unsigned m_reservedThreads = 0; // blocks of up to this many threads have all they take
    FiberStack m_ownStack;          // the first runner's
    FiberStack m_parkStack;         // where waiting fibers pick the next one to run
    // Stacks lent by the shared pool for the runners the block running still needs, room for
    // one per thread.
    std::vector<FiberStack> m_lent;
    std::vector<FiberContext> m_machines{1};
    std::vector<RunnerThread> m_contexts{1};
    std::vector<ContextStack> m_contextStacks{1};
    std::vector<unsigned> m_idle;
    // The run queue and the arrivals at the barrier (m_sync), room for m_listCapacity each.
    std::unique_ptr<unsigned[]> m_lists[2];
    unsigned m_listCapacity = 0;
    SyncState m_sync;
    std::vector<ThreadState> m_threads;
    std::vector<WarpCall> m_calls;
    std::vector<WarpState> m_warps;
    struct AlignedDelete {
        void operator()(unsigned char* p) const;
    };
    // The block's shared memory: its kernel's static shared variables (QIS_SHARED), then its dynamic
    // shared memory.
    std::unique_ptr<unsigned char[], AlignedDelete> m_shared;
    std::size_t m_sharedCapacity = 0;

    // With a thread order other than index order: the threads in the order they start, and the
    // position of each in it (room for m_orderCapacity each); null otherwise.
    const unsigned* m_order = nullptr;
    unsigned* m_position = nullptr;
    std::unique_ptr<unsigned[]> m_orderLists;
    unsigned m_orderCapacity = 0;

    const KernelJob* m_job = nullptr;
    unsigned m_threadCount = 0;
    unsigned m_nextThread = 0;  // threads started: the next to start is at this position
    uint3 m_nextIndex{0, 0, 0}; // index of m_nextThread in index order
    unsigned m_inFlight = 0;    // threads started and not yet returned
    unsigned m_from = 0;        // the context that switched to the current one
    unsigned m_barrierTrue = 0;
    unsigned m_lastArrived = 0;
    unsigned m_lastTrue = 0;
    bool m_tracking = false; // threads, warps and m_alive are kept up to date
    bool m_failed = false;
    bool m_outOfMemory = false;   // the memory for a thread's state or a runner could not be had
    unsigned m_runnersKept = ~0u; // runners from this index on leave when they next run
};

} // namespace cudacpu::detail
