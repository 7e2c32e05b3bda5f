// Test hooks of the CPU stand-in: device table, fault injection, paused streams, allocation census,
// block modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cudacpu/runtime_types.h"

namespace cudacpu::testing {

struct DeviceSpec {
    cudaDeviceProp properties;
    int clockRateKHz; // what cudaDevAttrClockRate reports
};

// The description the runtime starts with for device `ordinal` ("cudacpu device <ordinal>").
DeviceSpec defaultDevice(int ordinal);
// Replaces the device table by `count` default devices. 0 behaves as a machine without a device.
void setDeviceCount(int count);
// Replaces the device table.
void setDevices(const std::vector<DeviceSpec>& devices);

// Makes the next call of the runtime function named `function` (e.g. "cudaMalloc") fail with
// `error` instead of doing its work. Sticky errors then stay, as they do after a device fault.
void failNextCall(const std::string& function, cudaError_t error);
// Makes the `occurrence`-th call from now (1 is the next) of `function` fail with `error`, once;
// the calls before it run as usual. 0 asks for nothing.
void failCall(const std::string& function, std::uint64_t occurrence, cudaError_t error);

// What the runtime asks of the system as it runs work: a worker thread of the pool that runs
// blocks, copies and fills (asked for by the first call that queues such work), a fiber stack for
// a block's threads, the memory a block keeps for its threads (their state, barrier lists, shared
// memory), and the memory that records a stream, an event or work queued on a stream.
enum class Resource { WorkerThread, FiberStack, BlockMemory, RuntimeMemory };
// Makes the `occurrence`-th request for `resource` from now (1 is the next), from any thread, fail
// as the system refuses it (a thread that cannot start, memory that cannot be had), once. 0 asks
// for nothing.
void failResource(Resource resource, std::uint64_t occurrence);

// Counts the calls of every runtime function that can fail (all but the last-error queries), by
// name and from every thread, from now until reset(): a test that fails each call of an operation
// in turn learns how many there are by running it once.
void startCountingCalls();
std::map<std::string, std::uint64_t> callCounts();

// Holds back the work of a stream (0 is the legacy default stream of the current device) so
// that "not ready" states can be observed; resumeStream lets it run again.
void pauseStream(cudaStream_t stream);
void resumeStream(cudaStream_t stream);
// Whether the work queued on `stream` stands still because it waits, directly or through other
// streams, for work that a paused stream holds back (false once the stream has run all its work).
// A test that polls this and cudaStreamQuery learns without a timed wait whether a stream is
// ordered after a paused one.
bool heldBack(cudaStream_t stream);
// Whether a thread outside the streams is blocked in a runtime call (a synchronisation, a free)
// that waits for work a paused stream holds back.
bool hostWaitHeldBack();

// Live tracked allocations (device memory, pinned host memory and arrays) made on `device`.
std::size_t liveAllocations(int device);

struct FreeRecord {
    const void* pointer;
    int allocationDevice; // device current when the memory was allocated
    int currentDevice;    // device current in the freeing thread
};
// The frees since the last clearFreeLog(), in order: the first 256 of them. The log is kept only
// from clearFreeLog() until reset(), so that releases take no memory otherwise.
std::vector<FreeRecord> freeLog();
// Starts the free log afresh.
void clearFreeLog();

// How blocks run. Automatic: each block starts as a plain loop over its threads and turns into
// fibers when a thread first waits at a barrier or warp operation. Fibers: every block keeps the
// state of all its threads on fibers from its first thread on.
enum class BlockMode { Automatic, Fibers };
void setBlockMode(BlockMode mode);

struct BlockCounts {
    std::uint64_t loops;  // blocks that ran to their end as a plain loop
    std::uint64_t fibers; // blocks that ran on tracked fibers, from the start or after a fallback
};
// Blocks run since the last reset().
BlockCounts blockCounts();

// The order in which each block's threads start and go on after barriers and warp operations, for
// launches made from now on: index order, its reverse, or a permutation per block drawn from `seed`
// and the block's index. The start setting comes from CUDACPU_THREAD_ORDER.
enum class ThreadOrder { Forward, Reverse, Shuffle };
void setThreadOrder(ThreadOrder order, std::uint64_t seed = 0);

// The static shared memory that a block of each function declaring QIS_SHARED variables holds, by
// the function's demangled name: what a launch of that kernel checks and reserves.
std::map<std::string, std::size_t> staticSharedLayouts();

// The worker threads that run the blocks of launches (starting them if they have not started).
unsigned workerThreads();

// Back to the start state: resumes paused streams, waits for queued work, restores one default
// device, the automatic block mode and the start thread order, clears sticky errors, pending injected faults and
// refused resources, ends the free log,
// the block counts, the call counts and this thread's last error and current device. Live allocations stay live.
void reset();

} // namespace cudacpu::testing
