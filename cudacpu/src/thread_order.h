// The order in which a block's threads start and go on after a barrier or a warp operation. A GPU
// runs the threads between two meeting points in any order; running them in more than one order
// here shows a kernel that depends on one (a missing barrier) before any GPU does.
#pragma once

#include <cstdint>

namespace cudacpu::detail {

enum class ThreadOrderKind : unsigned char { Forward, Reverse, Shuffle };

struct ThreadOrder {
    ThreadOrderKind kind = ThreadOrderKind::Forward;
    std::uint64_t seed = 0; // for Shuffle
};

// The order launches use now: CUDACPU_THREAD_ORDER as read at the first call, or what the test
// hook set since.
ThreadOrder threadOrder();
// Back to the order the environment asked for.
void resetThreadOrder();

// Writes the `count` threads of block `block` (its linear index in the grid) in the order they
// run: index order for Forward, the reverse for Reverse, a permutation drawn from the seed and the
// block for Shuffle.
void orderThreads(const ThreadOrder& order, std::uint64_t block, unsigned* threads, unsigned count);

} // namespace cudacpu::detail
