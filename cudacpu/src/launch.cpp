// Kernel launches: configuration checks, per-kernel attributes, and running the grid's blocks on
// the worker pool in stream order.
#include <map>
#include <mutex>

#include "api_guard.h"
#include "block_scheduler.h"
#include "devices.h"
#include "streams.h"
#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

std::mutex gAttributeMutex;
std::map<const void*, int>& maxDynamicShared()
{
    static auto* m = new std::map<const void*, int>;
    return *m;
}

// The limits the hardware applies to a launch.
bool validConfiguration(const cudaDeviceProp& p, const dim3& grid, const dim3& block, std::size_t sharedMem,
                        std::size_t sharedLimit)
{
    if (grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0)
        return false;
    if (block.x > static_cast<unsigned>(p.maxThreadsDim[0]) || block.y > static_cast<unsigned>(p.maxThreadsDim[1]) ||
        block.z > static_cast<unsigned>(p.maxThreadsDim[2])) {
        return false;
    }
    if (std::uint64_t{block.x} * block.y * block.z > static_cast<std::uint64_t>(p.maxThreadsPerBlock))
        return false;
    if (grid.x > static_cast<unsigned>(p.maxGridSize[0]) || grid.y > static_cast<unsigned>(p.maxGridSize[1]) ||
        grid.z > static_cast<unsigned>(p.maxGridSize[2])) {
        return false;
    }
    return sharedMem <= sharedLimit;
}

void runGrid(const KernelJob& job, int device)
{
    const dim3 g = job.grid;
    const std::uint64_t blocks = std::uint64_t{g.x} * g.y * g.z;
    std::atomic<bool> failed{false};
    parallelFor(blocks, [&](std::uint64_t i) {
        if (failed.load(std::memory_order_relaxed))
            return;
        uint3 b{static_cast<unsigned>(i % g.x), static_cast<unsigned>((i / g.x) % g.y),
                static_cast<unsigned>(i / (std::uint64_t{g.x} * g.y))};
        if (!BlockScheduler::local().run(job, b))
            failed = true;
    });
    if (failed)
        raiseSticky(device, cudaErrorLaunchFailure);
}

} // namespace

cudaError_t launchKernel(const void* func, dim3 grid, dim3 block, std::size_t sharedMem, cudaStream_t stream,
                         KernelThunk thunk, std::shared_ptr<const void> closure)
{
    return guarded("cudaLaunchKernel", Context::Required, [&] {
        if (func == nullptr || thunk == nullptr)
            return cudaErrorInvalidDeviceFunction;
        if (!closure)
            return cudaErrorInvalidValue;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        std::size_t sharedLimit = spec.properties.sharedMemPerBlock;
        {
            std::lock_guard lock(gAttributeMutex);
            auto it = maxDynamicShared().find(func);
            if (it != maxDynamicShared().end())
                sharedLimit = static_cast<std::size_t>(it->second);
        }
        if (!validConfiguration(spec.properties, grid, block, sharedMem, sharedLimit)) {
            return cudaErrorInvalidConfiguration;
        }
        auto s = resolveStream(stream);
        if (!s)
            return cudaErrorInvalidResourceHandle;
        auto job = std::make_shared<KernelJob>(KernelJob{thunk, std::move(closure), grid, block, sharedMem});
        const int device = s->device();
        submit(s, [job, device] {
            if (stickyError(device) == cudaSuccess)
                runGrid(*job, device);
        });
        return cudaSuccess;
    });
}

} // namespace cudacpu::detail

using namespace cudacpu::detail;

// A kernel given only as an address carries no parameter types, so the CPU build cannot call it:
// launch code passes the kernel itself, which selects the typed form.
cudaError_t cudaLaunchKernel(const void*, dim3, dim3, void**, size_t, cudaStream_t)
{
    return guarded("cudaLaunchKernel", Context::Required, [] { return cudaErrorInvalidDeviceFunction; });
}

cudaError_t cudaFuncSetAttribute(const void* func, cudaFuncAttribute attr, int value)
{
    return guarded("cudaFuncSetAttribute", Context::Required, [&] {
        if (func == nullptr)
            return cudaErrorInvalidDeviceFunction;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        switch (attr) {
        case cudaFuncAttributeMaxDynamicSharedMemorySize: {
            if (value < 0 || static_cast<std::size_t>(value) > spec.properties.sharedMemPerBlockOptin) {
                return cudaErrorInvalidValue;
            }
            std::lock_guard lock(gAttributeMutex);
            maxDynamicShared()[func] = value;
            return cudaSuccess;
        }
        case cudaFuncAttributePreferredSharedMemoryCarveout:
            return value >= -1 && value <= 100 ? cudaSuccess : cudaErrorInvalidValue;
        default:
            return cudaErrorInvalidValue;
        }
    });
}
