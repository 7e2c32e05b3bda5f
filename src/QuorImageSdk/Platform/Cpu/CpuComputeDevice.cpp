/*
 * Runs memory work for the host CPU. Each enqueue call first checks on the calling thread that the
 * queue is a CPU queue and that the blocks are present and CPU bound. It then captures raw
 * pointers and sizes from the blocks in a lambda, wraps that as a host task and passes it with the
 * shared blocks to enqueueTask. The proxy future made there owns the blocks, which keeps the
 * captured pointers valid while the copy or fill runs on the executor.
 */
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"

#include "QuorImageSdk/Platform/CachedMemoryAllocator.h"
#include "QuorImageSdk/Platform/Cpu/CpuMemoryAllocator.h"
#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"
#include "QuorImageSdk/Platform/MemoryTransfers.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdk/Threading/CpuCommandQueueProvider.h"
#include "QuorImageSdk/Threading/HostLambdaTask.h"
#include "QuorImageSdk/Threading/detail/ThreadPool.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cstring>
#include <string>
#include <thread>
#include <utility>

namespace QuorImageSdk::Platform::Cpu {

namespace {

using Storage = ProxyStorageTaskFuture::Storage;

Result refusal(const std::string& message)
{
    // Every argument refusal of this device is reported as ResultCodeInvalidArgument with the
    // given text.
    return Result(ResultCodeInvalidArgument, message.c_str());
}

Result unexpectedQueue()
{
    return Result(ResultCodeInvalidArgument, "Unexpected type of command queue.");
}

// Queues the task at priority 0 and hands out a future that keeps storage alive until the task
// is done. A refused enqueue is returned and future left unchanged.
Result enqueueTask(ICpuCommandQueueProvider& queue, SharedPtr<Threading::IHostAsyncTask>&& task, Storage&& storage,
                   SharedPtr<ITaskFuture>& future)
{
    // A queue that converts to a CPU queue but has no executor is refused as if it were of the
    // wrong type.
    Threading::ITaskExecutor* executor = queue.getTaskExecutor();
    if (!executor) {
        return unexpectedQueue();
    }
    // The queued future stays local and becomes the caller's future only once the proxy exists, so
    // a failure at either step never hands out a future without its storage.
    SharedPtr<ITaskFuture> queued;
    const Result enqueued = executor->enqueue(std::move(task), 0, queued);
    if (!enqueued.isSuccess()) {
        return enqueued;
    }
    try {
        future = createProxyStorageTaskFuture(std::move(queued), std::move(storage));
    } catch (...) {
        // The blocks must outlive the queued work even when no proxy could be made.
        if (queued) {
            queued->wait();
        }
        // The failure is rethrown after the wait, so the caller's guardInterfaceCall reports it.
        throw;
    }
    return Result::success();
}

bool isCpuBlock(const IMemoryBlock& block)
{
    // Only the platform identifier is compared.
    return block.getPlatformId() == cpuPlatformId();
}

} // namespace

// std::thread::hardware_concurrency may report 0 when the count is unknown, which gives the name
// "Host CPU (0 threads)".
CpuComputeDevice::CpuComputeDevice()
    : m_name("Host CPU (" + std::to_string(std::thread::hardware_concurrency()) + " threads)")
{
}

void CpuComputeDevice::destroy()
{
    delete this;
}

void* CpuComputeDevice::forwardQuery(IForwardedQuery& object)
{
    // The query is answered directly on the caller's thread.
    return object.query();
}

Result CpuComputeDevice::enqueueMemoryTransfer(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                               SharedPtr<IMemoryBlock> target, SharedPtr<ITaskFuture>& future)
{
    return guardInterfaceCall([&] {
        ICpuCommandQueueProvider* cpuQueue = asCpuCommandQueueProvider(&queue);
        if (!cpuQueue) {
            return unexpectedQueue();
        }
        if (!source || !target) {
            return refusal("Source and target blocks must not be null.");
        }
        // Here the size check comes before the platform check, so wrongly sized blocks of another
        // platform get the size refusal.
        if (const Result fits = checkTransferSize(*source, *target); !fits.isSuccess()) {
            return fits;
        }
        if (!isCpuBlock(*source) || !isCpuBlock(*target)) {
            return refusal("Source and target blocks must both be CPU bound.");
        }
        const void* from = source->data();
        void* to = target->data();
        // Exactly the source size is copied, and any target bytes past it keep their contents.
        // memmove gives the right result even when source and target overlap.
        const size_t count = source->getSize();
        // The pointers are captured by value while the blocks themselves move into the storage,
        // which keeps these addresses valid until the task is done.
        auto copy = [from, to, count](int32_t) {
            if (count != 0) {
                std::memmove(to, from, count);
            }
        };
        return enqueueTask(*cpuQueue, Threading::makeHostLambdaTask(copy, 0),
                           keepTransferBlocksAlive(std::move(source), std::move(target)), future);
    });
}

Result CpuComputeDevice::enqueueMemoryTransfer2D(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                                 SharedPtr<IMemoryBlock> target, size_t widthBytes, size_t height,
                                                 size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch,
                                                 size_t targetRow, size_t targetColumnBytes, size_t targetPitch,
                                                 SharedPtr<ITaskFuture>& future)
{
    return guardInterfaceCall([&] {
        ICpuCommandQueueProvider* cpuQueue = asCpuCommandQueueProvider(&queue);
        if (!cpuQueue) {
            return unexpectedQueue();
        }
        if (!source || !target) {
            return refusal("Source and target blocks must not be null.");
        }
        if (!isCpuBlock(*source) || !isCpuBlock(*target)) {
            return refusal("Source and target blocks must both be CPU bound.");
        }
        if (const Result fits =
                checkTransfer2DBounds(*source, *target, widthBytes, height, sourceRow, sourceColumnBytes, sourcePitch,
                                      targetRow, targetColumnBytes, targetPitch);
            !fits.isSuccess()) {
            return fits;
        }
        // The bounds were checked above. For example, sourceRow 2, sourcePitch 256 and
        // sourceColumnBytes 16 start the copy at byte 528 of the source.
        const char* from = static_cast<const char*>(source->data()) + sourceRow * sourcePitch + sourceColumnBytes;
        char* to = static_cast<char*>(target->data()) + targetRow * targetPitch + targetColumnBytes;
        auto copyRows = [from, to, sourcePitch, targetPitch, widthBytes, height](int32_t) {
            if (widthBytes == 0) {
                return;
            }
            // In each block, row i starts i pitches past the first row, so the two pitches may
            // differ. A height of 0 copies nothing.
            for (size_t i = 0; i < height; ++i) {
                std::memmove(to + i * targetPitch, from + i * sourcePitch, widthBytes);
            }
        };
        return enqueueTask(*cpuQueue, Threading::makeHostLambdaTask(copyRows, 0),
                           keepTransferBlocksAlive(std::move(source), std::move(target)), future);
    });
}

Result CpuComputeDevice::enqueueFillBuffer(ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> target, uint8_t value,
                                           SharedPtr<ITaskFuture>& future)
{
    return guardInterfaceCall([&] {
        ICpuCommandQueueProvider* cpuQueue = asCpuCommandQueueProvider(&queue);
        if (!cpuQueue) {
            return unexpectedQueue();
        }
        if (!target) {
            return refusal("Target block must not be null.");
        }
        if (!isCpuBlock(*target)) {
            return refusal("Target block must both be CPU bound.");
        }
        void* to = target->data();
        const size_t count = target->getSize();
        auto fill = [to, count, value](int32_t) {
            if (count != 0) {
                std::memset(to, value, count);
            }
        };
        // Only the target needs to outlive the task, so it is the only entry in the storage.
        Storage storage;
        storage.push_back(std::move(target));
        return enqueueTask(*cpuQueue, Threading::makeHostLambdaTask(fill, 0), std::move(storage), future);
    });
}

const Types::UUID& CpuComputeDevice::getPlatformId() const
{
    return cpuPlatformId();
}

const char* CpuComputeDevice::getName() const
{
    return m_name.c_str();
}

Result CpuComputeDevice::createCommandQueueProvider(SharedPtr<ICommandQueueProvider>& queue)
{
    // Each call builds its own queue on a newly created thread pool.
    return guardInterfaceCall(
        [&] { return Threading::createCpuCommandQueueProvider(Threading::createThreadPool(0), queue); });
}

Result CpuComputeDevice::createMemoryAllocator(size_t cacheSize, SharedPtr<IMemoryAllocator>& allocator)
{
    return guardInterfaceCall([&] {
        // The plain allocator is owned before the wrapper is made, so if new of the wrapper
        // throws, the plain allocator is still released.
        SharedPtr<IMemoryAllocator> plain(new CpuMemoryAllocator());
        // A cacheSize of 0 means no cache at all. Any other value is passed on as the cache's
        // maximum size.
        if (cacheSize == 0) {
            allocator = std::move(plain);
        } else {
            allocator = SharedPtr<IMemoryAllocator>(new CachedMemoryAllocator(cacheSize, std::move(plain)));
        }
        return Result::success();
    });
}

Result CpuComputeDevice::createPinnedHostMemoryAllocator(size_t, SharedPtr<IMemoryAllocator>&)
{
    // The refusal's own record may be refused: guarded, a shortage is returned as such.
    return guardInterfaceCall([]() -> Result {
        return Result(ResultCodeUnknownError, "CpuComputeDevice doesn't provide PinnedHostMemoryAllocator.");
    });
}

} // namespace QuorImageSdk::Platform::Cpu
