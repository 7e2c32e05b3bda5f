/*
 * Drives one CUDA device through the SDK. The constructor sets up device 0, its command queue, a
 * device allocator and a CPU-platform allocator. upload and download move bytes between the host
 * and the device through a host block. Every SDK call's Result goes through check, and every
 * transfer is waited for with waitFor before its blocks are used, so each method returns only
 * completed data. Every failure, a shortage of memory included, is thrown as a Result.
 */
#include "CudaSession.h"

#include "MemoryShortage.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <cstring>
#include <new>
#include <string>

namespace Road {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;

// A failure is thrown as a copy, which needs memory: without it the failure is the shortage.
void check(const Result& result)
{
    if (!result.isSuccess()) {
        throw shortageAsResult([&result] { return Result(result); });
    }
}

void waitFor(const SharedPtr<ITaskFuture>& future)
{
    if (!future) {
        return;
    }
    // A future that is not Done throws its task's own failure through check first; only a task
    // that reports success without finishing reaches the generic message.
    if (future->wait() != TaskStatus::Done) {
        const Result result = future->getResult();
        check(result);
        throw shortageAsResult([] { return Result(QuorImageSdk::ResultCodeUnknownError, "A task did not complete."); });
    }
}

CudaSession::CudaSession()
{
    QuorImageSdk::Platform::IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
    const auto& cuda = QuorImageSdk::Platform::cudaPlatformId();
    // Both conditions are tested before createDevice, so a missing CUDA module and a machine with
    // no device give this one message.
    if (!manager.supportsPlatform(cuda) || manager.getDeviceCount(cuda) == 0) {
        throw Result(QuorImageSdk::ResultCodeUnknownError,
                     "The CUDA platform is not supported: no module or no device.");
    }
    check(manager.createDevice(cuda, 0, m_device));
    check(m_device->createCommandQueueProvider(m_queue));
    check(m_device->createMemoryAllocator(0, m_deviceAllocator));
    SharedPtr<QuorImageSdk::Platform::IComputeDevice> host;
    // The CPU device is made only for its allocator, which stages host bytes for the transfers.
    check(manager.createDevice(QuorImageSdk::Platform::cpuPlatformId(), 0, host));
    check(host->createMemoryAllocator(0, m_hostAllocator));
}

SharedPtr<IMemoryBlock> CudaSession::upload(const std::vector<uint8_t>& bytes)
{
    // The bytes are first copied into a host block and then transferred by the queue; waiting on
    // the copy means the returned device block already holds them.
    SharedPtr<IMemoryBlock> staging;
    check(m_hostAllocator->allocate(bytes.size(), staging));
    std::memcpy(staging->data(), bytes.data(), bytes.size());
    SharedPtr<IMemoryBlock> block;
    check(m_deviceAllocator->allocate(bytes.size(), block));
    SharedPtr<ITaskFuture> copied;
    check(m_device->enqueueMemoryTransfer(*m_queue, staging, block, copied));
    waitFor(copied);
    return block;
}

std::vector<uint8_t> CudaSession::download(const QuorImageSdk::Transform::IAsyncSample& sample)
{
    // The sample's own task must finish before its buffer is copied, or the copy could read an
    // unfinished result.
    waitFor(sample.getTaskFuture());
    const SharedPtr<IMemoryBlock> source = sample.getBuffer();
    SharedPtr<IMemoryBlock> target;
    check(m_hostAllocator->allocate(source->getSize(), target));
    SharedPtr<ITaskFuture> copied;
    check(m_device->enqueueMemoryTransfer(*m_queue, source, target, copied));
    waitFor(copied);
    const auto* data = static_cast<const uint8_t*>(target->data());
    // This vector is the one allocation made outside the SDK. Its bad_alloc becomes a Result
    // giving the size, such as 536870912 bytes for a 16384 x 16384 frame of 16-bit samples.
    try {
        return std::vector<uint8_t>(data, data + source->getSize());
    } catch (const std::bad_alloc&) {
        throw shortageAsResult([&source] {
            return Result(QuorImageSdk::ResultCodeUnknownError, ("The result of " + std::to_string(source->getSize()) +
                                                                 " bytes is too large to hold in memory")
                                                                    .c_str());
        });
    }
}

} // namespace Road
