#pragma once

#include "QuorImageSdk/Threading/IHostAsyncTask.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace QuorImageSdk::Threading {

// A host task around a callable that takes the task id; execute calls it and succeeds
// (whatever the callable throws fails the task's future). makeHostLambdaTask throws std::bad_alloc
// when memory is short.
template <typename F>
class HostLambdaTask final : public IHostAsyncTask {
public:
    HostLambdaTask(F callable, int32_t taskId)
        : m_callable(std::move(callable))
        , m_taskId(taskId)
    {
    }

    void destroy() override { delete this; }
    int32_t getTaskId() const override { return m_taskId; }
    Result execute() override
    {
        m_callable(m_taskId);
        return Result::success();
    }

private:
    ~HostLambdaTask() = default;

    F m_callable;
    int32_t m_taskId;
};

template <typename F>
SharedPtr<IHostAsyncTask> makeHostLambdaTask(F&& callable, int32_t taskId)
{
    return SharedPtr<IHostAsyncTask>(new HostLambdaTask<std::decay_t<F>>(std::forward<F>(callable), taskId));
}

} // namespace QuorImageSdk::Threading
