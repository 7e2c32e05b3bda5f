#pragma once

#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"
#include "QuorImageSdk/Threading/ITaskExecutor.h"

namespace QuorImageSdk::Threading {

// The CPU command queue: its work runs on the task executor it holds.
class CpuCommandQueueProvider final : public Platform::Cpu::ICpuCommandQueueProvider {
public:
    explicit CpuCommandQueueProvider(SharedPtr<ITaskExecutor>&& executor) noexcept;

    CpuCommandQueueProvider(const CpuCommandQueueProvider&) = delete;
    CpuCommandQueueProvider& operator=(const CpuCommandQueueProvider&) = delete;

    void destroy() override;
    // The ICpuCommandQueueProvider identifier.
    const Types::UUID& getInterfaceId() const override;
    // The CPU platform.
    const Types::UUID& getPlatformId() const override;
    ITaskExecutor* getTaskExecutor() const override;

private:
    ~CpuCommandQueueProvider() = default;

    SharedPtr<ITaskExecutor> m_executor;
};

// A queue around executor (taken over), written into queue; a null executor is refused with
// ResultCodeInvalidArgument and queue is left unchanged.
Result createCpuCommandQueueProvider(SharedPtr<ITaskExecutor> executor,
                                     SharedPtr<Platform::ICommandQueueProvider>& queue);

} // namespace QuorImageSdk::Threading
