// Kernel launches: configuration checks, per-kernel attributes, and running the grid's blocks on
// the worker pool in stream order: the thread that starts the launch on its stream hands them to
// the workers, and the worker that completes the last block completes the launch.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "api_guard.h"
#include "block_modes.h"
#include "block_reservations.h"
#include "block_scheduler.h"
#include "devices.h"
#include "resource_faults.h"
#include "static_shared.h"
#include "streams.h"
#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

std::mutex g_attributeMutex;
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

// Blocks a worker claims at a time: enough chunks to keep the workers of the device's room busy to
// the end, few enough that claiming costs nothing next to running them. A grid within the room (at
// most one block per worker) is claimed a block at a time, so that its blocks all run at once.
std::uint64_t chunkSize(std::uint64_t blocks, unsigned room)
{
    constexpr std::uint64_t kChunksPerWorker = 16;
    return std::max<std::uint64_t>(1, blocks / (std::uint64_t{room} * kChunksPerWorker));
}

// A grid running: the workers claim its blocks in chunks, each running them on the scheduler of its
// slot, reserved at launch; the worker that completes the last chunk completes the launch on its
// stream. A block that fails stops the rest. What the blocks take was reserved at launch, so a
// failure comes from the kernel's threads: an exception (a thread out of memory gives
// cudaErrorLaunchOutOfResources, any other cudaErrorLaunchFailure) or threads waiting for each
// other for good. It becomes the device's sticky error, as a kernel's fault does: part of the grid
// may have run, so nothing after it on the device can be trusted.
class GridRun final : public PoolJob {
public:
    GridRun(std::shared_ptr<const KernelJob> job, int device, unsigned room, unsigned workers, std::uint64_t blocks,
            std::uint64_t chunk)
        : PoolJob((blocks + chunk - 1) / chunk, device, room, workers)
        , m_job(std::move(job))
        , m_device(device)
        , m_blocks(blocks)
        , m_chunk(chunk)
    {
    }

    // Hands the blocks to the workers; `done` completes the launch on its stream.
    static void start(const std::shared_ptr<GridRun>& run, TaskDone done)
    {
        run->m_done.emplace(done);
        postJob(run);
    }

    void runItem(std::uint64_t c, unsigned worker) override
    {
        const dim3 g = m_job->grid;
        const std::uint64_t first = c * m_chunk;
        const std::uint64_t end = std::min(m_blocks, first + m_chunk);
        uint3 b{static_cast<unsigned>(first % g.x), static_cast<unsigned>((first / g.x) % g.y),
                static_cast<unsigned>(first / (std::uint64_t{g.x} * g.y))};
        std::uint64_t ran = 0, onFibers = 0;
        SchedulerSlot& slot = workerSlot(worker);
        BlockScheduler& scheduler = slot.take();
        for (std::uint64_t i = first; i < end && m_failure.load(std::memory_order_relaxed) == cudaSuccess; ++i, ++ran) {
            if (const cudaError_t e = scheduler.run(*m_job, b); e != cudaSuccess) {
                int expected = cudaSuccess;
                m_failure.compare_exchange_strong(expected, e);
            }
            onFibers += scheduler.ranOnFibers();
            if (++b.x == g.x) {
                b.x = 0;
                if (++b.y == g.y) {
                    b.y = 0;
                    ++b.z;
                }
            }
        }
        slot.finish();
        countBlocks(ran - onFibers, onFibers);
    }

    void finished() override
    {
        if (const int e = m_failure.load(); e != cudaSuccess)
            raiseSticky(m_device, static_cast<cudaError_t>(e));
        (*m_done)();
    }

private:
    const std::shared_ptr<const KernelJob> m_job;
    const int m_device;
    const std::uint64_t m_blocks;
    const std::uint64_t m_chunk;
    std::atomic<int> m_failure{cudaSuccess};
    std::optional<TaskDone> m_done; // set as the blocks are handed to the workers
};

// The bytes of static shared memory before a block's dynamic part, which starts aligned.
std::size_t staticSharedBefore(std::size_t staticBytes)
{
    return (staticBytes + kSharedAlignment - 1) / kSharedAlignment * kSharedAlignment;
}

// The most shared memory, static and dynamic together, a block of the kernel `func` with
// `staticBytes` of static shared memory may have: the device's per-block limit or, once
// cudaFuncAttributeMaxDynamicSharedMemorySize is set, the static bytes and that attribute.
std::size_t sharedLimitOf(const void* func, std::size_t staticBytes, const cudaDeviceProp& p)
{
    std::lock_guard lock(g_attributeMutex);
    const auto it = maxDynamicShared().find(func);
    if (it == maxDynamicShared().end())
        return p.sharedMemPerBlock;
    return std::min(staticBytes + static_cast<std::size_t>(it->second), p.sharedMemPerBlockOptin);
}

} // namespace

cudaError_t launchKernel(const void* func, dim3 grid, dim3 block, std::size_t sharedMem, cudaStream_t stream,
                         KernelThunk thunk, KernelLoop loop, ClosureMaker closure,
                         StaticSharedKernel* staticSharedKernel, std::string_view name)
{
    const auto queueLaunch = [&] {
        if (func == nullptr || thunk == nullptr || loop == nullptr)
            return cudaErrorInvalidDeviceFunction;
        if (closure.make == nullptr)
            return cudaErrorInvalidValue;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        // As on a GPU, static and dynamic shared memory together are held to the limit (the dynamic
        // bytes alone first, so that the sum cannot wrap).
        const KernelStaticShared kernelShared = kernelStaticSharedOf(staticSharedKernel, func);
        const std::size_t sharedLimit = sharedLimitOf(func, kernelShared.bytes, spec.properties);
        if (sharedMem > sharedLimit ||
            !validConfiguration(spec.properties, grid, block, kernelShared.bytes + sharedMem, sharedLimit)) {
            return cudaErrorInvalidConfiguration;
        }
        auto s = resolveStream(stream);
        if (!s)
            return cudaErrorInvalidResourceHandle;
        const ThreadOrder order = threadOrder();
        const std::size_t staticShared = staticSharedBefore(kernelShared.bytes);
        const BlockShape shape{block.x * block.y * block.z, staticShared + sharedMem,
                               order.kind != ThreadOrderKind::Forward};
        // Like a device that cannot fit a block, the launch fails here and nothing else does; so does
        // one short of the workers that hold the devices' rooms.
        // Every worker started may run the blocks: those the devices' rooms want, or more where
        // the device table was larger before.
        const unsigned wanted = workersWanted();
        if (!startWorkers(wanted))
            return cudaErrorLaunchOutOfResources;
        const unsigned workers = std::max(wanted, workerCount());
        if (!reserveBlocks(shape, workers))
            return cudaErrorLaunchOutOfResources;
        takeMemory(Resource::RuntimeMemory);
        std::shared_ptr<const void> arguments = closure.make(closure.source);
        takeMemory(Resource::RuntimeMemory);
        auto job = std::make_shared<const KernelJob>(KernelJob{
            thunk, loop, std::move(arguments), grid, block, sharedMem, order, staticShared, kernelShared.layout, name});
        const std::uint64_t blocks = std::uint64_t{grid.x} * grid.y * grid.z;
        takeMemory(Resource::RuntimeMemory);
        const unsigned room = residentBlocksOf(spec);
        auto run =
            std::make_shared<GridRun>(std::move(job), s->device(), room, workers, blocks, chunkSize(blocks, room));
        submitStarting(s, [run, device = s->device()](TaskDone done) {
            if (stickyError(device) == cudaSuccess)
                GridRun::start(run, done);
            else
                done();
        });
        return cudaSuccess;
    };
    return guarded("cudaLaunchKernel", Context::Required, [&] {
        // One error for a launch short of memory, whichever of its allocations was refused.
        try {
            return queueLaunch();
        } catch (const std::bad_alloc&) {
            return cudaErrorLaunchOutOfResources;
        }
    });
}

} // namespace cudacpu::detail

using namespace cudacpu::detail;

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
            // With the kernel's static shared memory, it may not pass the device's opt-in limit.
            const std::size_t staticBytes = kernelStaticSharedOf(nullptr, func).bytes;
            if (value < 0 || staticBytes + static_cast<std::size_t>(value) > spec.properties.sharedMemPerBlockOptin) {
                return cudaErrorInvalidValue;
            }
            std::lock_guard lock(g_attributeMutex);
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

cudaError_t cudaFuncGetAttributes(cudaFuncAttributes* attr, const void* func)
{
    return guarded("cudaFuncGetAttributes", Context::Required, [&] {
        if (attr == nullptr)
            return cudaErrorInvalidValue;
        if (func == nullptr)
            return cudaErrorInvalidDeviceFunction;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(currentDevice(), spec))
            return cudaErrorInvalidDevice;
        const cudaDeviceProp& p = spec.properties;
        const std::size_t staticBytes = kernelStaticSharedOf(nullptr, func).bytes;
        const std::size_t limit = sharedLimitOf(func, staticBytes, p);
        const int version = p.major * 10 + p.minor;
        *attr = cudaFuncAttributes{.sharedSizeBytes = staticBytes,
                                   .constSizeBytes = 0,
                                   .localSizeBytes = 0,
                                   .maxThreadsPerBlock = p.maxThreadsPerBlock,
                                   .numRegs = 0,
                                   .ptxVersion = version,
                                   .binaryVersion = version,
                                   .cacheModeCA = 0,
                                   .maxDynamicSharedSizeBytes =
                                       static_cast<int>(limit > staticBytes ? limit - staticBytes : 0),
                                   .preferredShmemCarveout = -1};
        return cudaSuccess;
    });
}
