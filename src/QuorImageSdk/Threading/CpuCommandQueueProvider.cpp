/*
 * Implements the CPU command queue provider, which holds its task executor and reports the CPU
 * platform and its interface identifier; createCpuCommandQueueProvider builds one behind the queue
 * interface.
 */
#include "QuorImageSdk/Threading/CpuCommandQueueProvider.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <utility>

namespace QuorImageSdk::Threading {

CpuCommandQueueProvider::CpuCommandQueueProvider(SharedPtr<ITaskExecutor>&& executor) noexcept
    : m_executor(std::move(executor))
{
}

void CpuCommandQueueProvider::destroy()
{
    // The destructor is private, so deleting through this call is the only way the object ends.
    delete this;
}

const Types::UUID& CpuCommandQueueProvider::getInterfaceId() const
{
    return interfaceId();
}

const Types::UUID& CpuCommandQueueProvider::getPlatformId() const
{
    return Platform::cpuPlatformId();
}

ITaskExecutor* CpuCommandQueueProvider::getTaskExecutor() const
{
    return m_executor.get();
}

Result createCpuCommandQueueProvider(SharedPtr<ITaskExecutor> executor,
                                     SharedPtr<Platform::ICommandQueueProvider>& queue)
{
    return guardInterfaceCall([&] {
        // Returned before queue is touched, so the caller's queue keeps its earlier value.
        if (!executor) {
            return Result(ResultCodeInvalidArgument,
                          "Cannot create Cpu command queue provider out of null task executor.");
        }
        // If the allocation throws, the assignment never runs and queue stays unchanged.
        queue = SharedPtr<Platform::ICommandQueueProvider>(new CpuCommandQueueProvider(std::move(executor)));
        return Result::success();
    });
}

} // namespace QuorImageSdk::Threading
