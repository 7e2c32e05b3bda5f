#include "block_scheduler.h"

#include <new>

namespace cudacpu::detail {

thread_local constinit ExecState tExec{};

namespace {

thread_local BlockScheduler* tActive = nullptr;

// Thrown into threads still waiting when their block is abandoned, to unwind their stacks.
struct BlockAborted {};

constexpr unsigned bit(unsigned lane) { return 1u << lane; }
// currentThread_ while main runs.
constexpr unsigned kNoThread = ~0u;
// The index of main among the contexts.
constexpr unsigned kMain = 0;
constexpr std::size_t kSharedAlignment = 64;

}  // namespace

void BlockScheduler::AlignedDelete::operator()(unsigned char* p) const {
  ::operator delete[](p, std::align_val_t{kSharedAlignment});
}

BlockScheduler::~BlockScheduler() {
  // Idle runners wait in runnerMain: let each leave for good, then take its stack back.
  shutdown_ = true;
  adoptCurrentAsSanitizerFiber(contexts_[kMain].san);
  for (unsigned i = 1; i < contexts_.size(); ++i) {
    switchTo(i);
    stacks_.give(contexts_[i].stack);
    destroySanitizerFiber(contexts_[i].san);
  }
}

BlockScheduler& BlockScheduler::local() {
  thread_local BlockScheduler scheduler;
  return scheduler;
}

BlockScheduler* BlockScheduler::active() { return tActive; }

bool BlockScheduler::run(const KernelJob& job, uint3 blockIndex) {
  job_ = &job;
  threadCount_ = job.block.x * job.block.y * job.block.z;
  nextThread_ = 0;
  alive_ = threadCount_;
  inFlight_ = 0;
  barrierTrue_ = 0;
  atBarrier_.clear();
  aborted_ = failed_ = false;
  if (threads_.size() < threadCount_) threads_.resize(threadCount_);
  // Runners are only ever added while a block runs: no reallocation may move a context then.
  contexts_.reserve(threadCount_ + 1);
  atBarrier_.reserve(threadCount_);
  runQueue_.reserve(threadCount_);
  const unsigned warpCount = (threadCount_ + 31) / 32;
  warps_.assign(warpCount, WarpState{});
  for (unsigned w = 0; w < warpCount; ++w) {
    unsigned lanes = std::min(32u, threadCount_ - w * 32);
    warps_[w].alive = lanes == 32 ? ~0u : bit(lanes) - 1;
  }
  if (job.sharedMem > sharedCapacity_) {
    shared_.reset(new (std::align_val_t{kSharedAlignment}) unsigned char[job.sharedMem]);
    sharedCapacity_ = job.sharedMem;
  }
  tExec.blockIndex = blockIndex;
  tExec.blockSize = job.block;
  tExec.gridSize = job.grid;
  tExec.dynamicShared = shared_.get();
  runQueue_.clear();
  runHead_ = 0;
  current_ = kMain;
  currentThread_ = kNoThread;
  adoptCurrentAsSanitizerFiber(contexts_[kMain].san);
  tActive = this;

  for (;;) {
    const unsigned next = pickNext();
    if (next != kMain) {
      switchTo(next);
      currentThread_ = kNoThread;
      continue;
    }
    if (inFlight_ == 0) break;
    if (!aborted_ && releaseActiveMasks()) continue;
    // Every remaining thread waits for something no other thread will ever do.
    abortBlock();
  }
  tActive = nullptr;
  tExec.threadIndex = uint3{0, 0, 0};
  return !failed_;
}

unsigned BlockScheduler::idleRunner() {
  if (!idle_.empty()) {
    const unsigned index = idle_.back();
    idle_.pop_back();
    return index;
  }
  const auto index = static_cast<unsigned>(contexts_.size());
  Context& c = contexts_.emplace_back();
  c.stack = stacks_.take();
  c.san.bottom = c.stack.bottom();
  c.san.size = c.stack.size;
  createSanitizerFiber(c.san);
  c.machine = makeFiberContext(c.stack.top, c.stack.size, &runnerEntry, this);
  return index;
}

// The context to run when the current one cannot go on: a released thread, else a runner for a
// thread not yet started, else main.
unsigned BlockScheduler::pickNext() {
  if (runHead_ < runQueue_.size()) {
    const unsigned index = runQueue_[runHead_++];
    if (runHead_ == runQueue_.size()) {
      runQueue_.clear();
      runHead_ = 0;
    } else {
      prefetch(runQueue_[runHead_]);
    }
    return index;
  }
  if (!aborted_ && nextThread_ < threadCount_) return idleRunner();
  return kMain;
}

// Starts loading what the runner will touch when it next runs (its saved registers and the frames
// above them, and its thread's state): a block's fibers together outgrow the first-level cache.
void BlockScheduler::prefetch(unsigned runner) const {
  const Context& c = contexts_[runner];
  const char* sp = static_cast<const char*>(c.machine.sp);
  for (int line = 0; line < 4; ++line) __builtin_prefetch(sp + 64 * line);
  __builtin_prefetch(&threads_[c.thread]);
}

void BlockScheduler::switchTo(unsigned to) {
  const unsigned from = current_;
  from_ = from;
  current_ = to;
  contexts_[to].state = RunnerState::Running;
  beforeSwitch(contexts_[from].san, contexts_[to].san, false);
  switchFiber(contexts_[from].machine, contexts_[to].machine);
  arrived();
}

// First thing in a context that has just been switched to.
void BlockScheduler::arrived() { afterSwitch(contexts_[current_].san, &contexts_[from_].san); }

// The sanitizers must learn of the switch before anything else runs on the new stack, including
// the bookkeeping AddressSanitizer does before a call that never returns.
void BlockScheduler::runnerEntry(void* scheduler) {
  auto* self = static_cast<BlockScheduler*>(scheduler);
  self->arrived();
  self->runnerMain(self->current_);
}

void BlockScheduler::runnerMain(unsigned index) {
  while (!shutdown_) {
    runThreads(index);
    contexts_[index].state = RunnerState::Idle;
    idle_.push_back(index);
    switchTo(pickNext());
  }
  // Back to main for good; main then takes the stack back.
  from_ = index;
  current_ = kMain;
  beforeSwitch(contexts_[index].san, contexts_[kMain].san, true);
  switchFiber(contexts_[index].machine, contexts_[kMain].machine);
  __builtin_unreachable();
}

// Runs threads not yet started, one after another, until none is left.
void BlockScheduler::runThreads(unsigned index) {
  while (!aborted_ && nextThread_ < threadCount_) {
    const unsigned t = nextThread_++;
    ++inFlight_;
    const dim3& b = job_->block;
    threads_[t] = ThreadState{};
    threads_[t].index = uint3{t % b.x, (t / b.x) % b.y, t / (b.x * b.y)};
    threads_[t].runner = index;
    contexts_[index].thread = t;
    setThread(t);
    try {
      job_->thunk(job_->closure.get());
    } catch (const BlockAborted&) {
    } catch (...) {
      failed_ = true;
      abortBlock();
    }
    --inFlight_;
    threadExited(t);
  }
}

void BlockScheduler::suspend() {
  if (aborted_) throw BlockAborted{};
  const unsigned self = current_;
  contexts_[self].state = RunnerState::Suspended;
  switchTo(pickNext());
  setThread(contexts_[self].thread);
  if (aborted_) throw BlockAborted{};
}

void BlockScheduler::setThread(unsigned t) {
  currentThread_ = t;
  tExec.threadIndex = threads_[t].index;
}

void BlockScheduler::queue(unsigned thread) {
  threads_[thread].wait = Wait::None;
  if (thread == currentThread_) return;
  const unsigned index = threads_[thread].runner;
  contexts_[index].state = RunnerState::Queued;
  runQueue_.push_back(index);
}

void BlockScheduler::threadExited(unsigned t) {
  threads_[t].wait = Wait::Exited;
  --alive_;
  const unsigned w = t / 32;
  warps_[w].alive &= ~bit(t % 32);
  if (aborted_) return;
  // A thread that has returned counts as arrived at later barriers and warp operations.
  if (!atBarrier_.empty() && atBarrier_.size() == alive_) releaseBarrier();
  if (warps_[w].waiting != 0) releaseWaitingWarps(w);
}

int BlockScheduler::barrier(int predicate, BarrierReduce reduce) {
  threads_[currentThread_].wait = Wait::Barrier;
  atBarrier_.push_back(currentThread_);
  barrierTrue_ += predicate != 0;
  if (atBarrier_.size() == alive_) {
    releaseBarrier();
  } else {
    suspend();
  }
  switch (reduce) {
    case BarrierReduce::Count: return static_cast<int>(lastTrue_);
    case BarrierReduce::And: return lastTrue_ == lastArrived_;
    case BarrierReduce::Or: return lastTrue_ > 0;
    default: return 0;
  }
}

void BlockScheduler::releaseBarrier() {
  lastArrived_ = static_cast<unsigned>(atBarrier_.size());
  lastTrue_ = barrierTrue_;
  barrierTrue_ = 0;
  for (unsigned t : atBarrier_) queue(t);
  atBarrier_.clear();
}

unsigned long long BlockScheduler::warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param,
                                                int width) {
  const unsigned t = currentThread_;
  const unsigned lane = t % 32;
  ThreadState& s = threads_[t];
  s.wait = Wait::Warp;
  s.op = op;
  s.mask = mask | bit(lane);
  s.value = value;
  s.param = param;
  s.width = (width >= 1 && width <= 32 && (width & (width - 1)) == 0) ? width : 32;
  warps_[t / 32].waiting |= bit(lane);
  if (!tryReleaseWarp(t / 32, lane)) suspend();
  return threads_[t].result;
}

bool BlockScheduler::tryReleaseWarp(unsigned warp, unsigned lane) {
  WarpState& w = warps_[warp];
  const unsigned base = warp * 32;
  const unsigned lanes = threads_[base + lane].mask & w.alive;
  if ((lanes & ~w.waiting) != 0) return false;
  // All lanes are here: compute every result before any lane moves on.
  unsigned ballot = 0;
  for (unsigned l = 0; l < 32; ++l) {
    if ((lanes & bit(l)) && threads_[base + l].value != 0) ballot |= bit(l);
  }
  for (unsigned l = 0; l < 32; ++l) {
    if (!(lanes & bit(l))) continue;
    ThreadState& s = threads_[base + l];
    const unsigned width = static_cast<unsigned>(s.width);
    const unsigned first = l & ~(width - 1);  // first lane of this lane's segment
    unsigned src = l;
    switch (s.op) {
      case WarpOp::ShflIdx: src = first + (static_cast<unsigned>(s.param) & (width - 1)); break;
      case WarpOp::ShflUp:
        src = (l - first) >= static_cast<unsigned>(s.param) ? l - static_cast<unsigned>(s.param) : l;
        break;
      case WarpOp::ShflDown:
        src = (l - first) + static_cast<unsigned>(s.param) < width ? l + static_cast<unsigned>(s.param) : l;
        break;
      case WarpOp::ShflXor: {
        unsigned x = l ^ (static_cast<unsigned>(s.param) & 31u);
        src = x < first + width ? x : l;  // later segments are out of reach
        break;
      }
      default: break;
    }
    if (s.op == WarpOp::Ballot) {
      s.result = ballot;
    } else if (s.op != WarpOp::Sync) {
      s.result = (lanes & bit(src)) ? threads_[base + src].value : s.value;
    }
  }
  w.waiting &= ~lanes;
  for (unsigned l = 0; l < 32; ++l) {
    if (lanes & bit(l)) queue(base + l);
  }
  return true;
}

void BlockScheduler::releaseWaitingWarps(unsigned warp) {
  for (unsigned l = 0; l < 32 && warps_[warp].waiting != 0; ++l) {
    if (warps_[warp].waiting & bit(l)) tryReleaseWarp(warp, l);
  }
}

unsigned BlockScheduler::activeMask(const void* site) {
  ThreadState& s = threads_[currentThread_];
  s.wait = Wait::ActiveMask;
  s.site = site;
  suspend();
  return static_cast<unsigned>(threads_[currentThread_].result);
}

// Lanes of a warp that reached the same __activemask() call while nothing else could run are the
// lanes that execute it together.
bool BlockScheduler::releaseActiveMasks() {
  bool released = false;
  for (unsigned t = 0; t < nextThread_; ++t) {
    if (threads_[t].wait != Wait::ActiveMask) continue;
    const unsigned base = t / 32 * 32;
    unsigned lanes = 0;
    for (unsigned u = base; u < std::min(base + 32, nextThread_); ++u) {
      if (threads_[u].wait == Wait::ActiveMask && threads_[u].site == threads_[t].site) lanes |= bit(u - base);
    }
    for (unsigned l = 0; l < 32; ++l) {
      if (lanes & bit(l)) {
        threads_[base + l].result = lanes;
        queue(base + l);
      }
    }
    released = true;
  }
  return released;
}

void BlockScheduler::abortBlock() {
  aborted_ = true;
  failed_ = true;
  for (unsigned i = 1; i < contexts_.size(); ++i) {
    if (contexts_[i].state == RunnerState::Suspended) {
      contexts_[i].state = RunnerState::Queued;
      runQueue_.push_back(i);
    }
  }
}

int blockBarrier(int predicate, BarrierReduce reduce) {
  BlockScheduler* s = BlockScheduler::active();
  return s ? s->barrier(predicate, reduce) : predicate;
}

unsigned long long warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param, int width) {
  BlockScheduler* s = BlockScheduler::active();
  return s ? s->warpExchange(op, mask, value, param, width) : value;
}

unsigned warpActiveMask(const void* site) {
  BlockScheduler* s = BlockScheduler::active();
  return s ? s->activeMask(site) : 1u;
}

}  // namespace cudacpu::detail
