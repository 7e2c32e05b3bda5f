#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Threading/ITaskExecutor.h"

namespace QuorImageSdk::Platform::Cpu {

// A command queue of the CPU platform: its work runs on a task executor.
// The order of the virtual operations is fixed (slots 0 to 3).
class ICpuCommandQueueProvider : public ICommandQueueProvider {
public:
    // "353ffc1d-3e6b-4075-9462-b38db743cd1d".
    static const Types::UUID& interfaceId();

    // Slot 3: the executor that runs the queue's work; no new reference, valid while the
    // provider lives.
    virtual Threading::ITaskExecutor* getTaskExecutor() const = 0;

protected:
    ICpuCommandQueueProvider() = default;
    ICpuCommandQueueProvider(const ICpuCommandQueueProvider&) = default;
    ICpuCommandQueueProvider& operator=(const ICpuCommandQueueProvider&) = default;
    ~ICpuCommandQueueProvider() = default;
};

// The queue as a CPU queue: null for a null queue or a queue of another type.
ICpuCommandQueueProvider* asCpuCommandQueueProvider(ICommandQueueProvider* queue);

} // namespace QuorImageSdk::Platform::Cpu
