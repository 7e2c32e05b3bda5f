// What a launch reserves for its blocks before it is queued: every thread that may run them (the
// pool's workers and the stream's own thread) holds what a block of the launch's shape takes, so
// that running the blocks asks the system for nothing and a launch that cannot have it fails at
// once, leaving the device as it was.
#pragma once

#include "block_scheduler.h"
#include "streams.h"

namespace cudacpu::detail {

// Makes the schedulers of the workers and of `stream`'s thread hold blocks of `shape`; false, with
// what was reserved kept for later launches, when the memory cannot be had. Reservations only
// grow: a scheduler keeps what it holds for the blocks it runs next.
bool reserveBlocks(Stream& stream, const BlockShape& shape);

// The scheduler of the worker with parallelFor's `participant` number (from 1); it exists once a
// launch has reserved.
BlockScheduler& workerScheduler(unsigned participant);

} // namespace cudacpu::detail
