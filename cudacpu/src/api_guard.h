// The common entry of every runtime function: a forked child's refusal (fork_guard.h), injected
// faults, missing devices, sticky errors and the per-thread last error.
#pragma once

#include <cuda_runtime.h>

#include <mutex>
#include <new>
#include <system_error>

namespace cudacpu::detail {

enum class Context {
    None,    // works without a device (queries of the device table)
    Required // needs a device and fails with its sticky error
};

cudaError_t enterApi(const char* name, Context context);
// Remembers `error` as this thread's last error (success and "not ready" are not errors).
cudaError_t recordError(cudaError_t error);

bool isSticky(cudaError_t error);
// A fault in asynchronous work: every later call on `device` reports it.
void raiseSticky(int device, cudaError_t error);
cudaError_t stickyError(int device);
void clearStickyErrors();
void clearInjectedFaults();
void clearLastError();
// In a forked child: the last errors recorded before the fork are not the child's.
void forgetLastErrorsAtFork();
// Held while the injected faults and the counts of calls are read or changed.
std::mutex& injectedFaultMutex();

// Runs the body of a runtime function. Memory or a worker thread that the system refuses,
// there or in the bookkeeping of the test hooks, fails the call with cudaErrorMemoryAllocation: a
// runtime function never throws.
template <class Body>
cudaError_t guarded(const char* name, Context context, Body&& body)
{
    try {
        if (cudaError_t e = enterApi(name, context); e != cudaSuccess)
            return recordError(e);
        return recordError(body());
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    return recordError(cudaErrorMemoryAllocation);
}

} // namespace cudacpu::detail
