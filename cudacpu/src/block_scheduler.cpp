#include "block_scheduler.h"

#include "block_modes.h"
#include "resource_faults.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cudacpu::detail {

thread_local constinit ExecState t_exec{};

namespace {

thread_local BlockScheduler* t_active = nullptr;
// The state of t_active's barrier while it runs a block.
thread_local SyncState* t_syncState = nullptr;

// Thrown into threads still waiting when their block is abandoned, to unwind their stacks.
struct BlockAborted {};

constexpr unsigned bit(unsigned lane)
{
    return 1u << lane;
}
// m_sync.currentThread while main runs.
constexpr unsigned kNoThread = ~0u;
// The index of main among the contexts.
constexpr unsigned kMain = 0;
// What each block's dynamic shared memory holds when it starts, and in test builds
// (CUDACPU_FILL_ALLOCATIONS) its static shared variables too: a read of a byte no thread of the
// block wrote gives the same value every run (NaN as float or double, -1 as a signed integer).
constexpr unsigned char kSharedFill = 0xFF;
#if defined(CUDACPU_FILL_ALLOCATIONS)
constexpr bool kFillStaticShared = true;
#else
constexpr bool kFillStaticShared = false;
#endif
// Whether a thread arriving at __syncthreads() parks with nothing on its stack but its return
// address: the usual arrival in cudacpu_sync_threads(), any other with its bookkeeping on the park
// stack. Sanitizers must see every stack switch, so their builds wait at barriers through the
// annotated switch.
constexpr bool kFastBarriers = kCanParkFibers && !kSanitizedBuild;

} // namespace

void BlockScheduler::AlignedDelete::operator()(unsigned char* p) const
{
    ::operator delete[](p, std::align_val_t{kSharedBaseAlignment});
}

BlockScheduler::~BlockScheduler()
{
    endRunnersFrom(1);
    unmapFiberStack(m_ownStack);
    unmapFiberStack(m_parkStack);
    unpoisonMemory(m_shared.get(), m_sharedCapacity);
}

void BlockScheduler::returnLentStacks()
{
    if (m_contexts.size() > 2)
        endRunnersFrom(2);
}

// Idle runners wait in runnerMain: the runners from `first` on leave for good, and the stacks they
// took from the shared pool go back to it.
void BlockScheduler::endRunnersFrom(unsigned first)
{
    m_runnersKept = first;
    adoptCurrentAsSanitizerFiber(m_contextStacks[kMain].san);
    for (auto i = static_cast<unsigned>(m_contexts.size()); i-- > first;) {
        switchTo(i);
        if (i > 1)
            m_lent.push_back(m_contextStacks[i].stack);
        destroySanitizerFiber(m_contextStacks[i].san);
    }
    m_runnersKept = ~0u;
    m_machines.resize(first);
    m_contexts.resize(first);
    m_contextStacks.resize(first);
    std::erase_if(m_idle, [first](unsigned runner) { return runner >= first; });
    sharedStacks::giveBack(m_lent);
}

const KernelJob* BlockScheduler::overflowedAt(const void* address)
{
    const BlockScheduler* s = t_active;
    if (s == nullptr)
        return nullptr;
    const FiberStack& running = s->m_contextStacks[s->m_sync.current].stack;
    return inGuardPage(running, address) || inGuardPage(s->m_parkStack, address) ? s->m_job : nullptr;
}

BlockScheduler* BlockScheduler::active()
{
    return t_active;
}

cudaError_t BlockScheduler::run(const KernelJob& job, uint3 blockIndex)
{
    m_job = &job;
    m_threadCount = job.block.x * job.block.y * job.block.z;
    m_nextThread = 0;
    m_nextIndex = uint3{0, 0, 0};
    m_inFlight = 0;
    m_barrierTrue = 0;
    m_tracking = m_sync.aborted = m_failed = m_outOfMemory = false;
    m_sync.exec = &t_exec;
    m_sync.owner = this;
    prepare(blockIndex);
    t_exec.blockIndex = blockIndex;
    t_exec.blockSize = job.block;
    t_exec.gridSize = job.grid;
    t_exec.staticShared = m_shared.get();
    t_exec.dynamicShared = m_shared.get() + job.staticShared;
    t_exec.staticLayout = job.staticLayout;
    m_sync.current = kMain;
    m_sync.currentThread = kNoThread;
    adoptCurrentAsSanitizerFiber(m_contextStacks[kMain].san);
    t_active = this;
    t_syncState = &m_sync;

    for (;;) {
        unsigned next;
        try {
            next = pickNext();
        } catch (const std::bad_alloc&) {
            // No runner for the next thread.
            outOfMemory();
            continue;
        }
        if (next != kMain) {
            switchTo(next);
            m_sync.currentThread = kNoThread;
            continue;
        }
        if (m_inFlight == 0)
            break;
        if (!m_sync.aborted && releaseActiveMasks())
            continue;
        // Every remaining thread waits for something no other thread will ever do.
        abortBlock();
    }
    t_active = nullptr;
    t_syncState = nullptr;
    t_exec.threadIndex = uint3{0, 0, 0};
    t_exec.staticLayout = nullptr;
    if (m_outOfMemory)
        return cudaErrorLaunchOutOfResources;
    return m_failed ? cudaErrorLaunchFailure : cudaSuccess;
}

bool BlockScheduler::holds(const BlockShape& shape) const
{
    return shape.threads <= m_reservedThreads && shape.sharedBytes <= m_sharedCapacity &&
           (!shape.ordered || shape.threads <= m_orderCapacity);
}

void BlockScheduler::reserve(const BlockShape& shape)
{
    const unsigned threads = shape.threads;
    // Runners are only ever added while a block runs: no reallocation may move a context then, and
    // the list of idle runners has room for all of them.
    if (m_contexts.capacity() < threads + 1) {
        takeMemory(Resource::BlockMemory);
        m_machines.reserve(threads + 1);
        m_contextStacks.reserve(threads + 1);
        m_idle.reserve(threads + 1);
        m_contexts.reserve(threads + 1); // last: it says whether all have room
    }
    // The state of tracked threads; the run queue and the arrivals at the barrier each hold at most
    // one entry per runner of a thread in flight.
    const unsigned warpCount = (threads + 31) / 32;
    if (threads > m_listCapacity || m_threads.size() < threads || m_calls.size() < threads ||
        m_warps.capacity() < warpCount) {
        takeMemory(Resource::BlockMemory);
        if (threads > m_listCapacity) {
            auto atBarrier = std::make_unique_for_overwrite<unsigned[]>(threads);
            auto runQueue = std::make_unique_for_overwrite<unsigned[]>(threads);
            m_lists[0] = std::move(atBarrier);
            m_lists[1] = std::move(runQueue);
            m_sync.atBarrier = m_lists[0].get();
            m_sync.runQueue = m_lists[1].get();
            m_listCapacity = threads;
        }
        if (m_threads.size() < threads)
            m_threads.resize(threads);
        if (m_calls.size() < threads)
            m_calls.resize(threads);
        m_warps.reserve(warpCount);
    }
    if (shape.ordered && threads > m_orderCapacity) {
        takeMemory(Resource::BlockMemory);
        m_orderLists = std::make_unique_for_overwrite<unsigned[]>(std::size_t{threads} * 2);
        m_orderCapacity = threads;
    }
    if (shape.sharedBytes > m_sharedCapacity) {
        takeMemory(Resource::BlockMemory);
        // Zeroed, as the static __shared__ variables start.
        std::unique_ptr<unsigned char[], AlignedDelete> shared(
            new (std::align_val_t{kSharedBaseAlignment}) unsigned char[shape.sharedBytes]());
        unpoisonMemory(m_shared.get(), m_sharedCapacity);
        m_shared = std::move(shared);
        m_sharedCapacity = shape.sharedBytes;
    }
    if (m_lent.capacity() < threads) {
        takeMemory(Resource::BlockMemory);
        m_lent.reserve(threads);
    }
    if (m_ownStack.top == nullptr)
        m_ownStack = mapFiberStack(0);
    if (kFastBarriers && m_parkStack.top == nullptr)
        m_parkStack = mapFiberStack(1);
    // A stack for every thread of the block, should all of them wait at once: the first runner's
    // own, the others' from the shared pool.
    sharedStacks::reserve(threads - 1);
    m_reservedThreads = std::max(m_reservedThreads, threads);
}

// Readies what the block needs, all of it reserved, before its first thread starts.
void BlockScheduler::prepare(uint3 blockIndex)
{
    const KernelJob& job = *m_job;
    m_sync.machines = m_machines.data();
    m_sync.runners = m_contexts.data();
    // The buffer keeps the largest size a launch asked for; only this launch's bytes may be
    // touched, as on a device, so sanitizers are told that the rest is out of bounds.
    const std::size_t staticBytes = job.staticShared;
    const std::size_t used = staticBytes + job.sharedMem;
    unpoisonMemory(m_shared.get(), used);
    poisonMemory(m_shared.get() + used, m_sharedCapacity - used);
    if (kFillStaticShared && staticBytes != 0)
        std::memset(m_shared.get(), kSharedFill, staticBytes);
    if (job.sharedMem != 0)
        std::memset(m_shared.get() + staticBytes, kSharedFill, job.sharedMem);
    m_order = nullptr;
    if (job.order.kind != ThreadOrderKind::Forward) [[unlikely]]
        prepareOrder(blockIndex);
    if (fibersForced())
        trackFrom(0);
}

// Lists the threads of the block in the order they run, and the position of each.
void BlockScheduler::prepareOrder(uint3 blockIndex)
{
    unsigned* order = m_orderLists.get();
    m_position = order + m_orderCapacity;
    const dim3 g = m_job->grid;
    const std::uint64_t block = blockIndex.x + std::uint64_t{g.x} * (blockIndex.y + std::uint64_t{g.y} * blockIndex.z);
    orderThreads(m_job->order, block, order, m_threadCount);
    for (unsigned p = 0; p < m_threadCount; ++p)
        m_position[order[p]] = p;
    m_order = order;
}

// From here on the block keeps the state of every thread, starting with the one at position
// `first` of the order they start in: the threads before it have returned.
void BlockScheduler::trackFrom(unsigned first)
{
    const unsigned warpCount = (m_threadCount + 31) / 32;
    m_tracking = true;
    m_sync.alive = m_threadCount - first;
    m_sync.arrived = 0;
    m_warps.assign(warpCount, WarpState{});
    if (m_order != nullptr) {
        // Threads not yet started wait for nothing, so that loops over all threads may skip them.
        std::fill_n(m_threads.begin(), m_threadCount, ThreadState{});
        for (unsigned w = 0; w < warpCount; ++w) {
            const unsigned lanes = std::min(32u, m_threadCount - w * 32);
            m_warps[w].alive = lanes == 32 ? ~0u : bit(lanes) - 1;
        }
        for (unsigned p = 0; p < first; ++p) {
            const unsigned t = m_order[p];
            m_threads[t].wait = Wait::Exited;
            m_warps[t / 32].alive &= ~bit(t % 32);
        }
        return;
    }
    for (unsigned t = 0; t < first; ++t)
        m_threads[t].wait = Wait::Exited;
    for (unsigned w = 0; w < warpCount; ++w) {
        const unsigned lanes = std::min(32u, m_threadCount - w * 32);
        unsigned alive = lanes == 32 ? ~0u : bit(lanes) - 1;
        if (first > w * 32)
            alive = first >= w * 32 + 32 ? 0 : alive & ~(bit(first - w * 32) - 1);
        m_warps[w].alive = alive;
    }
}

void BlockScheduler::trackThread(unsigned thread, unsigned runner, uint3 index)
{
    ++m_inFlight;
    m_threads[thread] = ThreadState{Wait::None, runner};
    m_contexts[runner].thread = thread;
    m_contexts[runner].index = index;
}

// The running thread is the first to wait: every thread before it has returned.
void BlockScheduler::fallBack()
{
    const unsigned t = m_sync.currentThread;
    const unsigned position = m_order != nullptr ? m_position[t] : t;
    trackFrom(position);
    trackThread(t, m_sync.current, t_exec.threadIndex);
    m_nextThread = position + 1;
    m_nextIndex = t_exec.threadIndex;
    advanceThreadIndex(m_nextIndex, m_job->block);
}

unsigned BlockScheduler::idleRunner()
{
    if (m_idle.empty())
        addRunner();
    const unsigned index = m_idle.back();
    m_idle.pop_back();
    return index;
}

// The first runner has the scheduler's own stack. The second borrows from the shared pool a stack
// for every runner the block may still need (one per thread, less the first), waiting for them
// while other blocks hold them; the runners after it take theirs from those. Everything has room.
void BlockScheduler::addRunner()
{
    const auto index = static_cast<unsigned>(m_contexts.size());
    if (index > 1 && m_lent.empty())
        sharedStacks::lend(m_threadCount >= index ? m_threadCount - (index - 1) : 1, m_lent);
    ContextStack& c = m_contextStacks.emplace_back();
    if (index == 1) {
        c.stack = m_ownStack;
    } else {
        c.stack = m_lent.back();
        m_lent.pop_back();
    }
    c.san.bottom = c.stack.bottom();
    c.san.size = c.stack.size;
    createSanitizerFiber(c.san);
    m_machines.push_back(makeFiberContext(c.stack.top, c.stack.size, &runnerEntry, this));
    m_contexts.emplace_back();
    m_sync.machines = m_machines.data();
    m_sync.runners = m_contexts.data();
    m_idle.push_back(index);
}

// The context to run when the current one cannot go on: a released thread, else a runner for a
// thread not yet started, else main.
[[gnu::always_inline]] inline unsigned BlockScheduler::pickNext()
{
    if (m_sync.runHead < m_sync.runTail) {
        const unsigned index = m_sync.runQueue[m_sync.runHead++];
        if (m_sync.runHead == m_sync.runTail)
            m_sync.runHead = m_sync.runTail = 0;
        return index;
    }
    if (!m_sync.aborted && m_nextThread < m_threadCount)
        return idleRunner();
    return kMain;
}

// Makes `context` the one running, with the thread it runs. A runner about to start a thread and
// main set their thread themselves.
[[gnu::always_inline]] inline void BlockScheduler::makeCurrent(unsigned context)
{
    if constexpr (kSanitizedBuild)
        m_from = m_sync.current;
    m_sync.current = context;
    const RunnerThread& c = m_contexts[context];
    m_sync.currentThread = c.thread;
    t_exec.threadIndex = c.index;
}

[[gnu::always_inline]] inline void BlockScheduler::switchTo(unsigned to)
{
    const unsigned from = m_sync.current;
    makeCurrent(to);
    beforeSwitch(m_contextStacks[from].san, m_contextStacks[to].san, false);
    switchFiber(m_machines[from], m_machines[to]);
    arrived();
}

// First thing in a context that has just been switched to.
[[gnu::always_inline]] inline void BlockScheduler::arrived()
{
    afterSwitch(m_contextStacks[m_sync.current].san, &m_contextStacks[m_from].san);
}

// The sanitizers must learn of the switch before anything else runs on the new stack, including
// the bookkeeping AddressSanitizer does before a call that never returns.
void BlockScheduler::runnerEntry(void* scheduler)
{
    auto* self = static_cast<BlockScheduler*>(scheduler);
    self->arrived();
    self->runnerMain(self->m_sync.current);
}

void BlockScheduler::runnerMain(unsigned index)
{
    while (index < m_runnersKept) {
        runThreads(index);
        m_idle.push_back(index);
        switchTo(pickNext());
    }
    // Back to main for good; main then takes the stack back.
    m_from = index;
    m_sync.current = kMain;
    beforeSwitch(m_contextStacks[index].san, m_contextStacks[kMain].san, true);
    switchFiber(m_machines[index], m_machines[kMain]);
    __builtin_unreachable();
}

// Runs threads not yet started, one after another, until none is left.
void BlockScheduler::runThreads(unsigned runner)
{
    const dim3 size = m_job->block;
    const KernelThunk thunk = m_job->thunk;
    const void* closure = m_job->closure.get();
    if (!m_tracking) {
        // The plain loop, compiled with the kernel: thread and index live in registers;
        // fallBack() publishes them. It stops after a thread once the block tracks its threads
        // or has failed; a thread that throws stops it too.
        const ThreadLoop loop{m_threadCount, size, &m_sync.currentThread, &m_tracking, &m_sync.aborted, m_order};
        unsigned last = m_threadCount;
        try {
            last = m_job->loop(closure, loop);
        } catch (const BlockAborted&) {
            last = m_sync.currentThread;
        } catch (const std::bad_alloc&) {
            last = m_sync.currentThread;
            outOfMemory();
        } catch (...) {
            last = m_sync.currentThread;
            m_failed = true;
            abortBlock();
        }
        if (!m_tracking) {
            if (!m_sync.aborted)
                m_nextThread = m_threadCount;
            return;
        }
        threadExited(last);
    }
    while (!m_sync.aborted && m_nextThread < m_threadCount) {
        unsigned t = m_nextThread++;
        uint3 index = m_nextIndex;
        if (m_order != nullptr) {
            t = m_order[t];
            index = threadIndexOf(t, size);
        } else {
            advanceThreadIndex(m_nextIndex, size);
        }
        m_sync.currentThread = t;
        t_exec.threadIndex = index;
        trackThread(t, runner, index);
        try {
            thunk(closure);
        } catch (const BlockAborted&) {
        } catch (const std::bad_alloc&) {
            outOfMemory();
        } catch (...) {
            m_failed = true;
            abortBlock();
        }
        threadExited(t);
    }
}

void BlockScheduler::suspend()
{
    if (m_sync.aborted)
        throw BlockAborted{};
    switchTo(pickNext());
    if (m_sync.aborted)
        throw BlockAborted{};
}

void BlockScheduler::enqueue(unsigned runner)
{
    if (m_sync.runTail == m_listCapacity) {
        std::copy(&m_sync.runQueue[m_sync.runHead], &m_sync.runQueue[m_sync.runTail], &m_sync.runQueue[0]);
        m_sync.runTail -= m_sync.runHead;
        m_sync.runHead = 0;
    }
    m_sync.runQueue[m_sync.runTail++] = runner;
}

void BlockScheduler::queue(unsigned thread)
{
    m_threads[thread].wait = Wait::None;
    if (thread == m_sync.currentThread)
        return;
    enqueue(m_threads[thread].runner);
}

void BlockScheduler::threadExited(unsigned t)
{
    m_threads[t].wait = Wait::Exited;
    --m_sync.alive;
    --m_inFlight;
    const unsigned w = t / 32;
    m_warps[w].alive &= ~bit(t % 32);
    if (m_sync.aborted)
        return;
    // A thread that has returned counts as arrived at later barriers and warp operations.
    if (m_sync.arrived != 0 && m_sync.arrived == m_sync.alive)
        releaseBarrier();
    if (m_warps[w].waiting != 0)
        releaseWaitingWarps(w);
}

// Counts the running thread in at a barrier; true when it was the last the barrier waited for.
[[gnu::always_inline]] inline bool BlockScheduler::arrive()
{
    m_sync.atBarrier[m_sync.arrived++] = m_sync.current;
    if (m_sync.arrived != m_sync.alive)
        return false;
    return releaseBarrier();
}

int BlockScheduler::barrier(int predicate, BarrierReduce reduce)
{
    if (m_sync.aborted)
        throw BlockAborted{};
    if (!m_tracking)
        fallBack();
    m_barrierTrue += predicate != 0;
    if (!arrive())
        suspend();
    switch (reduce) {
    case BarrierReduce::Count:
        return static_cast<int>(m_lastTrue);
    case BarrierReduce::And:
        return m_lastTrue == m_lastArrived;
    case BarrierReduce::Or:
        return m_lastTrue > 0;
    default:
        return 0;
    }
}

void BlockScheduler::sync()
{
    if constexpr (kFastBarriers) {
        if (!m_tracking || m_sync.aborted || (m_idle.empty() && m_nextThread < m_threadCount)) [[unlikely]]
            prepareToPark();
        cudacpu_park_fiber(this, m_parkStack.top, &planSync);
    } else {
        barrier(0, BarrierReduce::None);
    }
}

// Does what parking at a barrier may need beyond counting in: leaving by unwinding when the block
// has failed, tracking the threads, and a runner at hand for a thread not yet started, so that
// planning the park cannot fail.
void BlockScheduler::prepareToPark()
{
    if (m_sync.aborted)
        throw BlockAborted{};
    if (!m_tracking)
        fallBack();
    if (m_idle.empty() && m_nextThread < m_threadCount)
        addRunner();
}

// Runs on the park stack for a thread arriving at __syncthreads() that cudacpu_sync_threads() did
// not park (the last arrival, or one with no released thread to go on): counts it in, then either
// lets it go on (it completed the barrier) or parks it and continues the next context that can run.
// prepareToPark() has made sure that nothing here fails.
ParkPlan BlockScheduler::planSync(void* scheduler) noexcept
{
    auto* s = static_cast<BlockScheduler*>(scheduler);
    FiberContext& self = s->m_machines[s->m_sync.current];
    if (s->arrive())
        return ParkPlan{&self, &self};
    const unsigned next = s->pickNext();
    s->makeCurrent(next);
    return ParkPlan{&self, &s->m_machines[next]};
}

// Every thread at the barrier may go on; the one that completed it, if it is running, goes first.
// With another thread order they go on in that order. True when the running thread goes on now.
bool BlockScheduler::releaseBarrier()
{
    m_lastArrived = m_sync.arrived;
    m_lastTrue = m_barrierTrue;
    m_barrierTrue = 0;
    unsigned waiting = m_sync.arrived;
    m_sync.arrived = 0;
    if (m_order != nullptr) [[unlikely]]
        return releaseInOrder(m_sync.atBarrier, waiting);
    if (m_sync.atBarrier[waiting - 1] == m_sync.current)
        --waiting;
    if (m_sync.runHead == m_sync.runTail) {
        // Nothing else waits to run (the usual case): the arrivals become the run queue.
        std::swap(m_sync.runQueue, m_sync.atBarrier);
        m_sync.runHead = 0;
        m_sync.runTail = waiting;
    } else {
        for (unsigned i = 0; i < waiting; ++i)
            enqueue(m_sync.atBarrier[i]);
    }
    return true;
}

// Queues the runners of threads released together in the thread order. The running thread, when
// among them, goes on now if it comes first and otherwise waits its turn; true when it goes on.
bool BlockScheduler::releaseInOrder(unsigned* runners, unsigned count)
{
    std::sort(runners, runners + count, [this](unsigned a, unsigned b) {
        return m_position[m_contexts[a].thread] < m_position[m_contexts[b].thread];
    });
    const bool goesOn = count == 0 || runners[0] == m_sync.current;
    for (unsigned i = goesOn ? 1 : 0; i < count; ++i)
        enqueue(runners[i]);
    return goesOn;
}

unsigned long long BlockScheduler::warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param,
                                                int width)
{
    if (!m_tracking)
        fallBack();
    const unsigned t = m_sync.currentThread;
    const unsigned lane = t % 32;
    m_threads[t].wait = Wait::Warp;
    WarpCall& s = m_calls[t];
    s.op = op;
    s.mask = mask | bit(lane);
    s.value = value;
    s.param = param;
    s.width = (width >= 1 && width <= 32 && (width & (width - 1)) == 0) ? width : 32;
    m_warps[t / 32].waiting |= bit(lane);
    if (!tryReleaseWarp(t / 32, lane))
        suspend();
    return m_calls[t].result;
}

bool BlockScheduler::tryReleaseWarp(unsigned warp, unsigned lane)
{
    WarpState& w = m_warps[warp];
    const unsigned base = warp * 32;
    const unsigned lanes = m_calls[base + lane].mask & w.alive;
    if ((lanes & ~w.waiting) != 0)
        return false;
    // All lanes are here: compute every result before any lane moves on.
    unsigned ballot = 0;
    for (unsigned l = 0; l < 32; ++l) {
        if ((lanes & bit(l)) && m_calls[base + l].value != 0)
            ballot |= bit(l);
    }
    for (unsigned l = 0; l < 32; ++l) {
        if (!(lanes & bit(l)))
            continue;
        WarpCall& s = m_calls[base + l];
        const unsigned width = static_cast<unsigned>(s.width);
        const unsigned first = l & ~(width - 1); // first lane of this lane's segment
        unsigned src = l;
        switch (s.op) {
        case WarpOp::ShflIdx:
            src = first + (static_cast<unsigned>(s.param) & (width - 1));
            break;
        case WarpOp::ShflUp:
            src = (l - first) >= static_cast<unsigned>(s.param) ? l - static_cast<unsigned>(s.param) : l;
            break;
        case WarpOp::ShflDown:
            src = (l - first) + static_cast<unsigned>(s.param) < width ? l + static_cast<unsigned>(s.param) : l;
            break;
        case WarpOp::ShflXor: {
            unsigned x = l ^ (static_cast<unsigned>(s.param) & 31u);
            src = x < first + width ? x : l; // later segments are out of reach
            break;
        }
        default:
            break;
        }
        if (s.op == WarpOp::Ballot) {
            s.result = ballot;
        } else if (s.op != WarpOp::Sync) {
            s.result = (lanes & bit(src)) ? m_calls[base + src].value : s.value;
        }
    }
    w.waiting &= ~lanes;
    if (m_order != nullptr) [[unlikely]] {
        unsigned runners[32];
        unsigned count = 0;
        for (unsigned l = 0; l < 32; ++l) {
            if (lanes & bit(l)) {
                m_threads[base + l].wait = Wait::None;
                runners[count++] = m_threads[base + l].runner;
            }
        }
        return releaseInOrder(runners, count);
    }
    for (unsigned l = 0; l < 32; ++l) {
        if (lanes & bit(l))
            queue(base + l);
    }
    return true;
}

void BlockScheduler::releaseWaitingWarps(unsigned warp)
{
    for (unsigned l = 0; l < 32 && m_warps[warp].waiting != 0; ++l) {
        if (m_warps[warp].waiting & bit(l))
            tryReleaseWarp(warp, l);
    }
}

unsigned BlockScheduler::activeMask(const void* site)
{
    if (!m_tracking)
        fallBack();
    m_threads[m_sync.currentThread].wait = Wait::ActiveMask;
    m_calls[m_sync.currentThread].site = site;
    suspend();
    return static_cast<unsigned>(m_calls[m_sync.currentThread].result);
}

// Lanes of a warp that reached the same __activemask() call while nothing else could run are the
// lanes that execute it together.
bool BlockScheduler::releaseActiveMasks()
{
    bool released = false;
    // Threads not yet started wait for nothing (all of them with another thread order).
    const unsigned started = m_order != nullptr ? m_threadCount : m_nextThread;
    for (unsigned t = 0; t < started; ++t) {
        if (m_threads[t].wait != Wait::ActiveMask)
            continue;
        const unsigned base = t / 32 * 32;
        unsigned lanes = 0;
        for (unsigned u = base; u < std::min(base + 32, started); ++u) {
            if (m_threads[u].wait == Wait::ActiveMask && m_calls[u].site == m_calls[t].site)
                lanes |= bit(u - base);
        }
        unsigned runners[32];
        unsigned count = 0;
        for (unsigned l = 0; l < 32; ++l) {
            if (lanes & bit(l)) {
                m_calls[base + l].result = lanes;
                m_threads[base + l].wait = Wait::None;
                runners[count++] = m_threads[base + l].runner;
            }
        }
        if (m_order != nullptr)
            releaseInOrder(runners, count);
        else
            for (unsigned i = 0; i < count; ++i)
                enqueue(runners[i]);
        released = true;
    }
    return released;
}

// The memory for a thread's state or a runner could not be had: the block fails.
void BlockScheduler::outOfMemory()
{
    m_outOfMemory = true;
    abortBlock();
}

// Every thread waiting goes on, to leave by unwinding.
void BlockScheduler::abortBlock()
{
    m_sync.aborted = true;
    m_failed = true;
    const auto wake = [this](unsigned runner) {
        if (runner == m_sync.current)
            return;
        if constexpr (kFastBarriers)
            throwWhenContinued(m_machines[runner]);
        enqueue(runner);
    };
    for (unsigned i = 0; i < m_sync.arrived; ++i)
        wake(m_sync.atBarrier[i]);
    m_sync.arrived = 0;
    if (!m_tracking)
        return;
    const unsigned started = m_order != nullptr ? m_threadCount : m_nextThread;
    for (unsigned t = 0; t < started; ++t) {
        if (m_threads[t].wait == Wait::Warp || m_threads[t].wait == Wait::ActiveMask) {
            m_threads[t].wait = Wait::None;
            wake(m_threads[t].runner);
        }
    }
}

void cudacpu_fiber_resume_throw()
{
    throw BlockAborted{};
}

void blockSync()
{
    if constexpr (kFastBarriers) {
        // The scheduler's own state, or null (a call outside a block waits for nothing).
        cudacpu_sync_threads(t_syncState);
    } else if (BlockScheduler* s = BlockScheduler::active()) {
        s->sync();
    }
}

void cudacpu_sync_slowly(SyncState* state)
{
    state->owner->sync();
}

int blockBarrier(int predicate, BarrierReduce reduce)
{
    BlockScheduler* s = BlockScheduler::active();
    return s ? s->barrier(predicate, reduce) : predicate;
}

unsigned long long warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param, int width)
{
    BlockScheduler* s = BlockScheduler::active();
    return s ? s->warpExchange(op, mask, value, param, width) : value;
}

unsigned warpActiveMask(const void* site)
{
    BlockScheduler* s = BlockScheduler::active();
    return s ? s->activeMask(site) : 1u;
}

} // namespace cudacpu::detail
