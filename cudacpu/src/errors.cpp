// Error names and descriptions, the per-thread last error, sticky errors and injected faults.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "api_guard.h"
#include "devices.h"
#include "fork_guard.h"

namespace cudacpu::detail {
namespace {

// One row of the error table: the code, its name and its description.
struct ErrorText {
    cudaError_t code;
    const char* name;
    const char* description;
};

// Searched linearly by findError. A code missing from the table gets "unrecognized error code"
// from both lookup functions.
constexpr ErrorText kErrors[] = {
    {cudaSuccess, "cudaSuccess", "no error"},
    {cudaErrorInvalidValue, "cudaErrorInvalidValue", "invalid argument"},
    {cudaErrorMemoryAllocation, "cudaErrorMemoryAllocation", "out of memory"},
    {cudaErrorInitializationError, "cudaErrorInitializationError", "initialization error"},
    {cudaErrorCudartUnloading, "cudaErrorCudartUnloading", "driver shutting down"},
    {cudaErrorInvalidConfiguration, "cudaErrorInvalidConfiguration", "invalid configuration argument"},
    {cudaErrorInvalidPitchValue, "cudaErrorInvalidPitchValue", "invalid pitch argument"},
    {cudaErrorInvalidSymbol, "cudaErrorInvalidSymbol", "invalid device symbol"},
    {cudaErrorInvalidHostPointer, "cudaErrorInvalidHostPointer", "invalid host pointer"},
    {cudaErrorInvalidDevicePointer, "cudaErrorInvalidDevicePointer", "invalid device pointer"},
    {cudaErrorInvalidTexture, "cudaErrorInvalidTexture", "invalid texture reference"},
    {cudaErrorInvalidChannelDescriptor, "cudaErrorInvalidChannelDescriptor", "invalid channel descriptor"},
    {cudaErrorInvalidMemcpyDirection, "cudaErrorInvalidMemcpyDirection", "invalid copy direction for memcpy"},
    {cudaErrorInvalidFilterSetting, "cudaErrorInvalidFilterSetting",
     "linear filtering not supported for non-float type"},
    {cudaErrorInvalidNormSetting, "cudaErrorInvalidNormSetting",
     "read as normalized float not supported for 32-bit non float type"},
    {cudaErrorInsufficientDriver, "cudaErrorInsufficientDriver",
     "CUDA driver version is insufficient for CUDA runtime version"},
    {cudaErrorMissingConfiguration, "cudaErrorMissingConfiguration", "__global__ function call is not configured"},
    {cudaErrorInvalidDeviceFunction, "cudaErrorInvalidDeviceFunction", "invalid device function"},
    {cudaErrorNoDevice, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
    {cudaErrorInvalidDevice, "cudaErrorInvalidDevice", "invalid device ordinal"},
    {cudaErrorInvalidKernelImage, "cudaErrorInvalidKernelImage", "device kernel image is invalid"},
    {cudaErrorNoKernelImageForDevice, "cudaErrorNoKernelImageForDevice",
     "no kernel image is available for execution on the device"},
    {cudaErrorInvalidResourceHandle, "cudaErrorInvalidResourceHandle", "invalid resource handle"},
    {cudaErrorIllegalState, "cudaErrorIllegalState", "the operation cannot be performed in the present state"},
    {cudaErrorNotReady, "cudaErrorNotReady", "device not ready"},
    {cudaErrorIllegalAddress, "cudaErrorIllegalAddress", "an illegal memory access was encountered"},
    {cudaErrorLaunchOutOfResources, "cudaErrorLaunchOutOfResources", "too many resources requested for launch"},
    {cudaErrorLaunchTimeout, "cudaErrorLaunchTimeout", "the launch timed out and was terminated"},
    {cudaErrorAssert, "cudaErrorAssert", "device-side assert triggered"},
    {cudaErrorHardwareStackError, "cudaErrorHardwareStackError", "hardware stack error"},
    {cudaErrorIllegalInstruction, "cudaErrorIllegalInstruction", "an illegal instruction was encountered"},
    {cudaErrorMisalignedAddress, "cudaErrorMisalignedAddress", "misaligned address"},
    {cudaErrorInvalidAddressSpace, "cudaErrorInvalidAddressSpace",
     "operation not supported on global/shared address space"},
    {cudaErrorInvalidPc, "cudaErrorInvalidPc", "invalid program counter"},
    {cudaErrorLaunchFailure, "cudaErrorLaunchFailure", "unspecified launch failure"},
    {cudaErrorNotPermitted, "cudaErrorNotPermitted", "operation not permitted"},
    {cudaErrorNotSupported, "cudaErrorNotSupported", "operation not supported"},
    {cudaErrorUnknown, "cudaErrorUnknown", "unknown error"},
};

const ErrorText* findError(cudaError_t code)
{
    // Returns the first row with a matching code, or null when no row matches.
    for (const auto& e : kErrors) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

// A thread's last error, with the number of forks the process had come through when it was recorded:
// one recorded before a fork (the forking thread's, which the child's one thread inherits) is not
// the child's. Forking changes no thread-local storage: the child's handler only counts the fork.
struct LastError {
    cudaError_t error = cudaSuccess;
    // Compared with g_forks in lastError. A mismatch means the error belongs to the parent
    // process.
    unsigned forks = 0;
};
thread_local LastError t_lastError;
// Bumped once per fork by forgetLastErrorsAtFork. Relaxed order is enough because lastError only
// tests it for equality.
std::atomic<unsigned> g_forks{0};

cudaError_t lastError()
{
    // Example: a thread records an error with forks = 0. After a fork, g_forks is 1 in the child,
    // so the child sees cudaSuccess even though the thread-local still holds the error.
    return t_lastError.forks == g_forks.load(std::memory_order_relaxed) ? t_lastError.error : cudaSuccess;
}

void setLastError(cudaError_t error)
{
    t_lastError = {error, g_forks.load(std::memory_order_relaxed)};
}
// One slot per possible device index. Each starts at zero, which is cudaSuccess.
std::array<std::atomic<int>, kMaxDevices> g_sticky{};

struct InjectedFault {
    std::uint64_t callsToPass; // calls of the function that still run before this one fails
    cudaError_t error;
};

std::mutex g_faultMutex;
std::multimap<std::string, InjectedFault> g_faults; // in the order they were asked for
// Calls per API name, kept only while counting is on.
std::map<std::string, std::uint64_t> g_callCounts;
// These two flags let takeInjectedFault skip the mutex when there are no faults and no counting.
std::atomic<bool> g_anyFault{false};
std::atomic<bool> g_countingCalls{false};

// Every call of `name` brings each of its faults one call closer; the first that is due fails it.
cudaError_t takeInjectedFault(const char* name)
{
    const bool counting = g_countingCalls.load(std::memory_order_acquire);
    if (!counting && !g_anyFault.load(std::memory_order_acquire))
        return cudaSuccess;
    std::lock_guard lock(g_faultMutex);
    if (counting)
        ++g_callCounts[name];
    auto [first, last] = g_faults.equal_range(name);
    auto due = last;
    // Example: faults A (0 to pass) and B (2 to pass) on one name. On the first call A is due and
    // fires, while B drops to 1. On the second call B drops to 0 and the call succeeds. On the
    // third call B fires. Among several due faults, the one asked for earliest fires first, since
    // a multimap keeps equal keys in insertion order.
    for (auto it = first; it != last; ++it) {
        if (it->second.callsToPass == 0) {
            if (due == last)
                due = it;
        } else {
            --it->second.callsToPass;
        }
    }
    if (due == last)
        return cudaSuccess;
    cudaError_t e = due->second.error;
    g_faults.erase(due);
    // Recomputed so the lock-free fast path comes back once the last fault is gone.
    g_anyFault = !g_faults.empty();
    return e;
}

// The current device's sticky error; none in a forked child of a process with a context, which has
// no device, only the errors its own calls recorded.
cudaError_t currentStickyError()
{
    // With an empty table there is no current device whose slot could be read.
    if (forkedFromContext() || deviceCount() == 0)
        return cudaSuccess;
    return stickyError(currentDevice());
}

} // namespace

// The errors that stick to a device: once raised, they are returned by cudaGetLastError and by
// calls that need a context until clearStickyErrors runs.
bool isSticky(cudaError_t e)
{
    switch (e) {
    case cudaErrorIllegalAddress:
    case cudaErrorLaunchTimeout:
    case cudaErrorAssert:
    case cudaErrorHardwareStackError:
    case cudaErrorIllegalInstruction:
    case cudaErrorMisalignedAddress:
    case cudaErrorInvalidAddressSpace:
    case cudaErrorInvalidPc:
    case cudaErrorLaunchFailure:
        return true;
    default:
        return false;
    }
}

void raiseSticky(int device, cudaError_t error)
{
    if (device < 0 || device >= kMaxDevices)
        return;
    int expected = cudaSuccess;
    // The swap succeeds only from cudaSuccess, so a device keeps its first sticky error and later
    // ones are dropped. Out-of-range devices are ignored above.
    g_sticky[device].compare_exchange_strong(expected, error);
}

cudaError_t stickyError(int device)
{
    if (device < 0 || device >= kMaxDevices)
        return cudaSuccess;
    return static_cast<cudaError_t>(g_sticky[device].load());
}

void clearStickyErrors()
{
    // Each store is atomic, but the loop as a whole takes no lock.
    for (auto& s : g_sticky)
        s = cudaSuccess;
}

// Also stops call counting and discards the counts.
void clearInjectedFaults()
{
    std::lock_guard lock(g_faultMutex);
    g_faults.clear();
    g_anyFault = false;
    g_callCounts.clear();
    g_countingCalls = false;
}

void clearLastError()
{
    setLastError(cudaSuccess);
}

void forgetLastErrorsAtFork()
{
    // Only the counter moves. Thread-local last errors are left in place and are filtered out by
    // lastError.
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

std::mutex& injectedFaultMutex()
{
    return g_faultMutex;
}

cudaError_t enterApi(const char* name, Context context)
{
    // A forked child of a process with a context fails every guarded call, before any fault or
    // device check.
    if (forkedFromContext())
        return cudaErrorInitializationError;
    if (cudaError_t injected = takeInjectedFault(name); injected != cudaSuccess) {
        // An injected sticky error is also raised on the current device, so later calls that need
        // a context fail with it too.
        if (isSticky(injected))
            raiseSticky(currentDevice(), injected);
        return injected;
    }
    // Calls without a context skip the device checks below, which is why cudaGetDeviceCount and
    // cudaSetDevice can run with no devices.
    if (context == Context::None)
        return cudaSuccess;
    if (deviceCount() == 0)
        return cudaErrorNoDevice;
    noteContext();
    // Any sticky error already on the current device fails every call that needs a context.
    return stickyError(currentDevice());
}

cudaError_t recordError(cudaError_t error)
{
    // Success and cudaErrorNotReady, which queries of unfinished work return, leave the last error
    // unchanged.
    if (error != cudaSuccess && error != cudaErrorNotReady)
        setLastError(error);
    return error;
}

} // namespace cudacpu::detail

namespace cudacpu::testing {
void failNextCall(const std::string& function, cudaError_t error)
{
    // An occurrence of 1 is stored as 0 calls to pass, so the very next call fails.
    failCall(function, 1, error);
}

void failCall(const std::string& function, std::uint64_t occurrence, cudaError_t error)
{
    // Occurrence 0 would underflow the subtraction below, so it is ignored. Occurrence 3 is stored
    // as 2 to pass, and the third call fails.
    if (occurrence == 0)
        return;
    std::lock_guard lock(detail::g_faultMutex);
    detail::g_faults.emplace(function, detail::InjectedFault{occurrence - 1, error});
    detail::g_anyFault = true;
}

void startCountingCalls()
{
    std::lock_guard lock(detail::g_faultMutex);
    // Counts from a previous run are discarded each time counting starts.
    detail::g_callCounts.clear();
    detail::g_countingCalls = true;
}

std::map<std::string, std::uint64_t> callCounts()
{
    std::lock_guard lock(detail::g_faultMutex);
    // A copy is returned, taken under the lock, so callers read it while calls keep counting.
    return detail::g_callCounts;
}
} // namespace cudacpu::testing

using namespace cudacpu::detail;

cudaError_t cudaGetLastError()
{
    // A sticky error takes precedence and is not cleared. The thread's last error is kept until a
    // call returns it.
    cudaError_t sticky = currentStickyError();
    if (sticky != cudaSuccess)
        return sticky;
    const cudaError_t e = lastError();
    // Reset only on this path. cudaPeekAtLastError reads the same value without clearing it.
    setLastError(cudaSuccess);
    return e;
}

cudaError_t cudaPeekAtLastError()
{
    cudaError_t sticky = currentStickyError();
    return sticky != cudaSuccess ? sticky : lastError();
}

const char* cudaGetErrorName(cudaError_t error)
{
    const ErrorText* e = findError(error);
    return e ? e->name : "unrecognized error code";
}

const char* cudaGetErrorString(cudaError_t error)
{
    const ErrorText* e = findError(error);
    return e ? e->description : "unrecognized error code";
}
