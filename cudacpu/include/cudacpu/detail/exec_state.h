// What a kernel thread sees of its launch, and the entry points of the block scheduler that the
// device language calls into. One OS thread runs one block at a time, so the state is thread-local.
#pragma once

#include "cudacpu/vector_types.h"

namespace cudacpu::detail {

struct StaticSharedLayout;

struct ExecState {
    uint3 threadIndex{0, 0, 0};
    uint3 blockIndex{0, 0, 0};
    dim3 blockSize{1, 1, 1};
    dim3 gridSize{1, 1, 1};
    unsigned char* staticShared = nullptr;            // the block's static shared variables (QIS_SHARED)
    const StaticSharedLayout* staticLayout = nullptr; // the layout of the block's kernel
    unsigned char* dynamicShared = nullptr;
};

extern thread_local constinit ExecState t_exec;

inline const ExecState& exec()
{
    return t_exec;
}

// Waits until every live thread of the block has arrived (__syncthreads).
void blockSync();
enum class BarrierReduce { None, Count, And, Or };
// Waits until every live thread of the block has arrived; returns the reduction of the predicates.
int blockBarrier(int predicate, BarrierReduce reduce);

enum class WarpOp { Sync, ShflIdx, ShflUp, ShflDown, ShflXor, Ballot };
// Runs one warp-wide operation in lockstep over the lanes of `mask`; returns this lane's result.
unsigned long long warpExchange(WarpOp op, unsigned mask, unsigned long long value, int param, int width);
// The lanes of this warp that reached the same call site together.
unsigned warpActiveMask(const void* site);

} // namespace cudacpu::detail
