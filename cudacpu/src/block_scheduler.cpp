#include "block_scheduler.h"

#include "block_modes.h"

#include <new>

namespace cudacpu::detail {

thread_local constinit ExecState tExec{};

namespace {

thread_local BlockScheduler* tActive = nullptr;

// Thrown into threads still waiting when their block is abandoned, to unwind their stacks.
struct BlockAborted {};

constexpr unsigned bit(unsigned lane)
{
    return 1u << lane;
}
// m_currentThread while main runs.
constexpr unsigned kNoThread = ~0u;
// The index of main among the contexts.
constexpr unsigned kMain = 0;
constexpr std::size_t kSharedAlignment = 64;
// How far ahead in the run queue, and how much of each stack, pickNext() prefetches.
constexpr std::size_t kPrefetchRunners = 2;
constexpr int kPrefetchLines = 4;

// The index of the thread after the one at `index`, in a block of `size`.
void advance(uint3& index, const dim3& size)
{
    if (++index.x == size.x) {
        index.x = 0;
        if (++index.y == size.y) {
            index.y = 0;
            ++index.z;
        }
    }
}

} // namespace

void BlockScheduler::AlignedDelete::operator()(unsigned char* p) const
{
    ::operator delete[](p, std::align_val_t{kSharedAlignment});
}

BlockScheduler::~BlockScheduler()
{
    // Idle runners wait in runnerMain: let each leave for good, then take its stack back.
    m_shutdown = true;
    adoptCurrentAsSanitizerFiber(m_contextStacks[kMain].san);
    for (unsigned i = 1; i < m_contexts.size(); ++i) {
        switchTo(i);
        m_stacks.give(m_contextStacks[i].stack);
        destroySanitizerFiber(m_contextStacks[i].san);
    }
}

BlockScheduler& BlockScheduler::local()
{
    thread_local BlockScheduler scheduler;
    return scheduler;
}

BlockScheduler* BlockScheduler::active()
{
    return tActive;
}

bool BlockScheduler::run(const KernelJob& job, uint3 blockIndex)
{
    m_job = &job;
    m_threadCount = job.block.x * job.block.y * job.block.z;
    m_nextThread = 0;
    m_nextIndex = uint3{0, 0, 0};
    m_inFlight = 0;
    m_barrierTrue = 0;
    m_tracking = m_aborted = m_failed = false;
    // Runners are only ever added while a block runs: no reallocation may move a context then.
    m_contexts.reserve(m_threadCount + 1);
    m_contextStacks.reserve(m_threadCount + 1);
    if (job.sharedMem > m_sharedCapacity) {
        m_shared.reset(new (std::align_val_t{kSharedAlignment}) unsigned char[job.sharedMem]);
        m_sharedCapacity = job.sharedMem;
    }
    tExec.blockIndex = blockIndex;
    tExec.blockSize = job.block;
    tExec.gridSize = job.grid;
    tExec.dynamicShared = m_shared.get();
    m_current = kMain;
    m_currentThread = kNoThread;
    adoptCurrentAsSanitizerFiber(m_contextStacks[kMain].san);
    tActive = this;
    if (fibersForced())
        trackFrom(0);

    for (;;) {
        const unsigned next = pickNext();
        if (next != kMain) {
            switchTo(next);
            m_currentThread = kNoThread;
            continue;
        }
        if (m_inFlight == 0)
            break;
        if (!m_aborted && releaseActiveMasks())
            continue;
        // Every remaining thread waits for something no other thread will ever do.
        abortBlock();
    }
    tActive = nullptr;
    tExec.threadIndex = uint3{0, 0, 0};
    return !m_failed;
}

// From here on the block keeps the state of every thread, starting with `first`: the threads
// before it have returned.
void BlockScheduler::trackFrom(unsigned first)
{
    m_tracking = true;
    m_alive = m_threadCount - first;
    m_atBarrier.clear();
    m_atBarrier.reserve(m_threadCount);
    m_runQueue.reserve(m_threadCount);
    if (m_threads.size() < m_threadCount)
        m_threads.resize(m_threadCount);
    for (unsigned t = 0; t < first; ++t)
        m_threads[t].wait = Wait::Exited;
    const unsigned warpCount = (m_threadCount + 31) / 32;
    m_warps.assign(warpCount, WarpState{});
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
    m_threads[thread] = ThreadState{};
    m_threads[thread].runner = runner;
    m_contexts[runner].thread = thread;
    m_contexts[runner].index = index;
}

// The running thread is the first to wait: every thread before it has returned.
void BlockScheduler::fallBack()
{
    const unsigned t = m_currentThread;
    trackFrom(t);
    trackThread(t, m_current, tExec.threadIndex);
    m_nextThread = t + 1;
    m_nextIndex = tExec.threadIndex;
    advance(m_nextIndex, m_job->block);
}

unsigned BlockScheduler::idleRunner()
{
    if (!m_idle.empty()) {
        const unsigned index = m_idle.back();
        m_idle.pop_back();
        return index;
    }
    const auto index = static_cast<unsigned>(m_contexts.size());
    ContextStack& c = m_contextStacks.emplace_back();
    c.stack = m_stacks.take();
    c.san.bottom = c.stack.bottom();
    c.san.size = c.stack.size;
    createSanitizerFiber(c.san);
    m_contexts.emplace_back().machine = makeFiberContext(c.stack.top, c.stack.size, &runnerEntry, this);
    return index;
}

// The context to run when the current one cannot go on: a released thread, else a runner for a
// thread not yet started, else main.
[[gnu::always_inline]] inline unsigned BlockScheduler::pickNext()
{
    if (m_runHead < m_runQueue.size()) {
        const unsigned index = m_runQueue[m_runHead++];
        if (m_runHead == m_runQueue.size()) {
            m_runQueue.clear();
            m_runHead = 0;
        } else {
            // Start loading what the runners after this one touch when they run (their saved
            // registers and the frames above them): the fiber stacks of a block together
            // outgrow the first-level cache.
            for (std::size_t ahead = m_runHead; ahead < std::min(m_runHead + kPrefetchRunners, m_runQueue.size());
                 ++ahead) {
                const char* sp = static_cast<const char*>(m_contexts[m_runQueue[ahead]].machine.sp);
                for (int line = 0; line < kPrefetchLines; ++line)
                    __builtin_prefetch(sp + 64 * line);
            }
        }
        return index;
    }
    if (!m_aborted && m_nextThread < m_threadCount)
        return idleRunner();
    return kMain;
}

[[gnu::always_inline]] inline void BlockScheduler::switchTo(unsigned to)
{
    const unsigned from = m_current;
    m_from = from;
    m_current = to;
    m_contexts[to].state = RunnerState::Running;
    beforeSwitch(m_contextStacks[from].san, m_contextStacks[to].san, false);
    switchFiber(m_contexts[from].machine, m_contexts[to].machine);
    arrived();
}

// First thing in a context that has just been switched to.
[[gnu::always_inline]] inline void BlockScheduler::arrived()
{
    afterSwitch(m_contextStacks[m_current].san, &m_contextStacks[m_from].san);
}

// The sanitizers must learn of the switch before anything else runs on the new stack, including
// the bookkeeping AddressSanitizer does before a call that never returns.
void BlockScheduler::runnerEntry(void* scheduler)
{
    auto* self = static_cast<BlockScheduler*>(scheduler);
    self->arrived();
    self->runnerMain(self->m_current);
}

void BlockScheduler::runnerMain(unsigned index)
{
    while (!m_shutdown) {
        runThreads(index);
        m_contexts[index].state = RunnerState::Idle;
        m_idle.push_back(index);
        switchTo(pickNext());
    }
    // Back to main for good; main then takes the stack back.
    m_from = index;
    m_current = kMain;
    beforeSwitch(m_contextStacks[index].san, m_contextStacks[kMain].san, true);
    switchFiber(m_contexts[index].machine, m_contexts[kMain].machine);
    __builtin_unreachable();
}

// Runs threads not yet started, one after another, until none is left.
void BlockScheduler::runThreads(unsigned runner)
{
    const dim3 size = m_job->block;
    const KernelThunk thunk = m_job->thunk;
    const void* closure = m_job->closure.get();
    if (!m_tracking) {
        // The plain loop: thread and index live in registers; fallBack() publishes them.
        uint3 index{0, 0, 0};
        for (unsigned t = 0; t < m_threadCount; ++t) {
            m_currentThread = t;
            tExec.threadIndex = index;
            try {
                thunk(closure);
            } catch (const BlockAborted&) {
            } catch (...) {
                m_failed = true;
                abortBlock();
            }
            if (m_tracking) {
                threadExited(t);
                break;
            }
            if (m_aborted)
                return;
            advance(index, size);
        }
        if (!m_tracking) {
            m_nextThread = m_threadCount;
            return;
        }
    }
    while (!m_aborted && m_nextThread < m_threadCount) {
        const unsigned t = m_nextThread++;
        const uint3 index = m_nextIndex;
        advance(m_nextIndex, size);
        m_currentThread = t;
        tExec.threadIndex = index;
        trackThread(t, runner, index);
        try {
            thunk(closure);
        } catch (const BlockAborted&) {
        } catch (...) {
            m_failed = true;
            abortBlock();
        }
        threadExited(t);
    }
}

[[gnu::always_inline]] inline void BlockScheduler::suspend()
{
    if (m_aborted)
        throw BlockAborted{};
    const unsigned self = m_current;
    m_contexts[self].state = RunnerState::Suspended;
    switchTo(pickNext());
    m_currentThread = m_contexts[self].thread;
    tExec.threadIndex = m_contexts[self].index;
    if (m_aborted)
        throw BlockAborted{};
}

void BlockScheduler::queue(unsigned thread)
{
    m_threads[thread].wait = Wait::None;
    if (thread == m_currentThread)
        return;
    const unsigned index = m_threads[thread].runner;
    m_contexts[index].state = RunnerState::Queued;
    m_runQueue.push_back(index);
}

void BlockScheduler::threadExited(unsigned t)
{
    m_threads[t].wait = Wait::Exited;
    --m_alive;
    --m_inFlight;
    const unsigned w = t / 32;
    m_warps[w].alive &= ~bit(t % 32);
    if (m_aborted)
        return;
    // A thread that has returned counts as arrived at later barriers and warp operations.
    if (!m_atBarrier.empty() && m_atBarrier.size() == m_alive)
        releaseBarrier();
    if (m_warps[w].waiting != 0)
        releaseWaitingWarps(w);
}

int BlockScheduler::barrier(int predicate, BarrierReduce reduce)
{
    if (!m_tracking)
        fallBack();
    m_atBarrier.push_back(m_current);
    m_barrierTrue += predicate != 0;
    if (m_atBarrier.size() == m_alive) {
        releaseBarrier();
    } else {
        suspend();
    }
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

void BlockScheduler::releaseBarrier()
{
    m_lastArrived = static_cast<unsigned>(m_atBarrier.size());
    m_lastTrue = m_barrierTrue;
    m_barrierTrue = 0;
    for (unsigned runner : m_atBarrier) {
        if (runner != m_current) {
            m_contexts[runner].state = RunnerState::Queued;
            m_runQueue.push_back(runner);
        }
    }
    m_atBarrier.clear();
}

unsigned long long BlockScheduler::warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param,
                                                int width)
{
    if (!m_tracking)
        fallBack();
    const unsigned t = m_currentThread;
    const unsigned lane = t % 32;
    ThreadState& s = m_threads[t];
    s.wait = Wait::Warp;
    s.op = op;
    s.mask = mask | bit(lane);
    s.value = value;
    s.param = param;
    s.width = (width >= 1 && width <= 32 && (width & (width - 1)) == 0) ? width : 32;
    m_warps[t / 32].waiting |= bit(lane);
    if (!tryReleaseWarp(t / 32, lane))
        suspend();
    return m_threads[t].result;
}

bool BlockScheduler::tryReleaseWarp(unsigned warp, unsigned lane)
{
    WarpState& w = m_warps[warp];
    const unsigned base = warp * 32;
    const unsigned lanes = m_threads[base + lane].mask & w.alive;
    if ((lanes & ~w.waiting) != 0)
        return false;
    // All lanes are here: compute every result before any lane moves on.
    unsigned ballot = 0;
    for (unsigned l = 0; l < 32; ++l) {
        if ((lanes & bit(l)) && m_threads[base + l].value != 0)
            ballot |= bit(l);
    }
    for (unsigned l = 0; l < 32; ++l) {
        if (!(lanes & bit(l)))
            continue;
        ThreadState& s = m_threads[base + l];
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
            s.result = (lanes & bit(src)) ? m_threads[base + src].value : s.value;
        }
    }
    w.waiting &= ~lanes;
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
    ThreadState& s = m_threads[m_currentThread];
    s.wait = Wait::ActiveMask;
    s.site = site;
    suspend();
    return static_cast<unsigned>(m_threads[m_currentThread].result);
}

// Lanes of a warp that reached the same __activemask() call while nothing else could run are the
// lanes that execute it together.
bool BlockScheduler::releaseActiveMasks()
{
    bool released = false;
    for (unsigned t = 0; t < m_nextThread; ++t) {
        if (m_threads[t].wait != Wait::ActiveMask)
            continue;
        const unsigned base = t / 32 * 32;
        unsigned lanes = 0;
        for (unsigned u = base; u < std::min(base + 32, m_nextThread); ++u) {
            if (m_threads[u].wait == Wait::ActiveMask && m_threads[u].site == m_threads[t].site)
                lanes |= bit(u - base);
        }
        for (unsigned l = 0; l < 32; ++l) {
            if (lanes & bit(l)) {
                m_threads[base + l].result = lanes;
                queue(base + l);
            }
        }
        released = true;
    }
    return released;
}

void BlockScheduler::abortBlock()
{
    m_aborted = true;
    m_failed = true;
    for (unsigned i = 1; i < m_contexts.size(); ++i) {
        if (m_contexts[i].state == RunnerState::Suspended) {
            m_contexts[i].state = RunnerState::Queued;
            m_runQueue.push_back(i);
        }
    }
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
