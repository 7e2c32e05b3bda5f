#include "block_scheduler.h"

#include <new>

namespace cudacpu::detail {

thread_local constinit ExecState tExec{};

namespace {

thread_local BlockScheduler* tActive = nullptr;

// Thrown into threads still waiting when their block is abandoned, to unwind their stacks.
struct BlockAborted {};

constexpr unsigned bit(unsigned lane) { return 1u << lane; }
// currentThread_ while the scheduler itself runs.
constexpr unsigned kNoThread = ~0u;
constexpr std::size_t kSharedAlignment = 64;

// A stack allocator that also tells the sanitizers where the new fiber's stack is.
class RunnerStack {
 public:
  RunnerStack(StackPool& pool, SanitizerFiber& san) : pool_(&pool), san_(&san) {}
  boost::context::stack_context allocate() {
    boost::context::stack_context sc = pool_->take();
    san_->bottom = static_cast<char*>(sc.sp) - sc.size;
    san_->size = sc.size;
    return sc;
  }
  void deallocate(boost::context::stack_context& sc) noexcept { pool_->give(sc); }

 private:
  StackPool* pool_;
  SanitizerFiber* san_;
};

}  // namespace

void BlockScheduler::AlignedDelete::operator()(unsigned char* p) const {
  ::operator delete[](p, std::align_val_t{kSharedAlignment});
}

BlockScheduler::~BlockScheduler() {
  for (auto& r : runners_) destroySanitizerFiber(r->san);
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
  atBarrier_ = barrierTrue_ = 0;
  aborted_ = failed_ = false;
  if (threads_.size() < threadCount_) threads_.resize(threadCount_);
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
  adoptCurrentAsSanitizerFiber(main_);
  tActive = this;

  for (;;) {
    if (runHead_ < runQueue_.size()) {
      resume(runQueue_[runHead_++]);
      continue;
    }
    runQueue_.clear();
    runHead_ = 0;
    if (nextThread_ < threadCount_ && !aborted_) {
      resume(startRunner());
      continue;
    }
    if (liveRunners_ == 0) break;
    if (!aborted_ && releaseActiveMasks()) continue;
    // Every remaining thread waits for something no other thread will ever do.
    abortBlock();
  }
  tActive = nullptr;
  tExec.threadIndex = uint3{0, 0, 0};
  return !failed_;
}

unsigned BlockScheduler::startRunner() {
  unsigned index;
  if (!freeRunners_.empty()) {
    index = freeRunners_.back();
    freeRunners_.pop_back();
  } else {
    index = static_cast<unsigned>(runners_.size());
    runners_.push_back(std::make_unique<Runner>());
    createSanitizerFiber(runners_.back()->san);
  }
  Runner& r = *runners_[index];
  r.fiber = boost::context::fiber(std::allocator_arg, RunnerStack(stacks_, r.san),
                                  [this, index](boost::context::fiber&& s) { return runnerMain(index, std::move(s)); });
  r.state = RunnerState::Queued;
  ++liveRunners_;
  return index;
}

boost::context::fiber BlockScheduler::runnerMain(unsigned index, boost::context::fiber&& scheduler) {
  Runner& r = *runners_[index];
  r.scheduler = std::move(scheduler);
  afterSwitch(r.san, &main_);
  while (!aborted_ && nextThread_ < threadCount_) {
    const unsigned t = nextThread_++;
    const dim3& b = job_->block;
    threads_[t] = ThreadState{};
    threads_[t].index = uint3{t % b.x, (t / b.x) % b.y, t / (b.x * b.y)};
    threads_[t].runner = index;
    r.thread = t;
    setThread(t);
    try {
      job_->thunk(job_->closure.get());
    } catch (const boost::context::detail::forced_unwind&) {
      throw;
    } catch (const BlockAborted&) {
    } catch (...) {
      failed_ = true;
      abortBlock();
    }
    threadExited(t);
  }
  r.state = RunnerState::Free;
  beforeSwitch(r.san, main_, true);
  return std::move(r.scheduler);
}

void BlockScheduler::resume(unsigned index) {
  Runner& r = *runners_[index];
  currentRunner_ = index;
  r.state = RunnerState::Running;
  if (r.fiber) {
    setThread(r.thread);
    beforeSwitch(main_, r.san, false);
    r.fiber = std::move(r.fiber).resume();
    afterSwitch(main_, nullptr);
  }
  currentThread_ = kNoThread;
  if (r.state == RunnerState::Free) {
    freeRunners_.push_back(index);
    --liveRunners_;
  }
}

void BlockScheduler::suspend() {
  if (aborted_) throw BlockAborted{};
  Runner& r = *runners_[currentRunner_];
  r.state = RunnerState::Suspended;
  beforeSwitch(r.san, main_, false);
  r.scheduler = std::move(r.scheduler).resume();
  afterSwitch(r.san, &main_);
  if (aborted_) throw BlockAborted{};
}

void BlockScheduler::setThread(unsigned t) {
  currentThread_ = t;
  tExec.threadIndex = threads_[t].index;
}

void BlockScheduler::queue(unsigned thread) {
  threads_[thread].wait = Wait::None;
  if (thread == currentThread_) return;
  unsigned index = threads_[thread].runner;
  runners_[index]->state = RunnerState::Queued;
  runQueue_.push_back(index);
}

void BlockScheduler::threadExited(unsigned t) {
  threads_[t].wait = Wait::Exited;
  --alive_;
  const unsigned w = t / 32;
  warps_[w].alive &= ~bit(t % 32);
  if (aborted_) return;
  // A thread that has returned counts as arrived at later barriers and warp operations.
  if (atBarrier_ > 0 && atBarrier_ == alive_) releaseBarrier();
  if (warps_[w].waiting != 0) releaseWaitingWarps(w);
}

int BlockScheduler::barrier(int predicate, BarrierReduce reduce) {
  threads_[currentThread_].wait = Wait::Barrier;
  ++atBarrier_;
  barrierTrue_ += predicate != 0;
  if (atBarrier_ == alive_) {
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
  lastArrived_ = atBarrier_;
  lastTrue_ = barrierTrue_;
  atBarrier_ = barrierTrue_ = 0;
  for (unsigned t = 0; t < nextThread_; ++t) {
    if (threads_[t].wait == Wait::Barrier) queue(t);
  }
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
  for (unsigned i = 0; i < runners_.size(); ++i) {
    if (runners_[i]->state == RunnerState::Suspended) {
      runners_[i]->state = RunnerState::Queued;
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
