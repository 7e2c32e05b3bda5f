// Stacks for the fibers that run a block's threads. Each holds kThreadStackSize bytes
// (device_functions.h), with a guard page mapped below it: a thread that overflows its stack faults
// on the guard (stack_overflow.h names the kernel, when asked to) instead of writing over memory it
// does not own.
//
// A scheduler maps the stack of its first runner and its park stack for itself. The stacks of the
// further runners, which a block needs only once its threads wait at barriers or warp operations,
// come from one pool shared by every thread that runs blocks, lent for a chunk of blocks and given
// back after it. The pool maps at most residentThreads() stacks (the budget in device_functions.h):
// the threads of every block resident on the device can wait at barriers at once, however many CPUs
// the host has and however many streams run. Once no stack has been lent for a moment, the pool
// unmaps what it mapped beyond the largest block reserved for and gives the pages of the rest back.
#pragma once

#include <cstddef>
#include <vector>

#include "cudacpu/device_functions.h"

namespace cudacpu::detail {

struct FiberStack {
    char* top = nullptr; // the stack grows down from here
    std::size_t size = 0;
    char* bottom() const { return top - size; }
};

// Maps a stack and its guard page; throws std::bad_alloc when it cannot be had. `stagger` (0 to
// 63) sets where its top falls in the first-level cache.
FiberStack mapFiberStack(unsigned stagger);
void unmapFiberStack(const FiberStack& stack);
// Whether `address` lies in the guard page of `stack`.
bool inGuardPage(const FiberStack& stack, const void* address);

// The threads of the resident blocks the devices report room for (multiProcessorCount x
// maxThreadsPerMultiProcessor each, over the rooms the workers hold), at most kMaxResidentThreads
// over all devices: the most stacks the shared pool maps.
std::size_t residentThreads();

// The shared pool.
namespace sharedStacks {
// Maps stacks until the pool holds at least `count` (at most residentThreads()), and keeps that
// many mapped from then on, so that a block asking for that many always has them in the end;
// throws std::bad_alloc when one cannot be mapped.
void reserve(std::size_t count);
// Appends `count` stacks to `into` (which has room for them), mapping more while the pool may and
// the system lets it, else waiting for stacks given back; throws std::bad_alloc when none can be
// mapped and none will come back. `count` is at most what was reserved.
void lend(std::size_t count, std::vector<FiberStack>& into);
// Gives back every stack of `from` and empties it.
void giveBack(std::vector<FiberStack>& from);
} // namespace sharedStacks

} // namespace cudacpu::detail
