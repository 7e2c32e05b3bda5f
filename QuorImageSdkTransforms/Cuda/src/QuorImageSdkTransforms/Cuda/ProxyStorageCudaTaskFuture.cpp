/*
 * Adapts the platform's proxy-storage future to the CUDA future interface. Each status, result and
 * wait call goes to the wrapped ProxyStorageTaskFuture, and the CUDA event comes from the future
 * it wraps. The factory turns a CUDA future and its storage into a proxy behind a plain
 * task-future handle.
 */
#include "QuorImageSdkTransforms/Cuda/ProxyStorageCudaTaskFuture.h"

#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::TaskStatus;

ProxyStorageCudaTaskFuture::ProxyStorageCudaTaskFuture(SharedPtr<ICudaTaskFuture>&& future, Storage&& storage)
    : m_proxy(std::move(future), std::move(storage))
{
}

void ProxyStorageCudaTaskFuture::destroy()
{
    // The destructor is private, so destroy is the only way a proxy ends; that requires the object
    // to come from new, as the factory's does.
    delete this;
}

const QuorImageSdk::Types::UUID& ProxyStorageCudaTaskFuture::getInterfaceId() const
{
    return interfaceId();
}

TaskStatus ProxyStorageCudaTaskFuture::getStatus() const
{
    return m_proxy.getStatus();
}

QuorImageSdk::Result ProxyStorageCudaTaskFuture::getResult() const
{
    return m_proxy.getResult();
}

TaskStatus ProxyStorageCudaTaskFuture::wait()
{
    return m_proxy.wait();
}

// The wrapped future was a CUDA future when it was handed over.
cudaEvent_t ProxyStorageCudaTaskFuture::getEvent() const
{
    return static_cast<ICudaTaskFuture*>(m_proxy.getTaskFuture())->getEvent();
}

SharedPtr<ITaskFuture> makeProxyStorageCudaTaskFuture(SharedPtr<ICudaTaskFuture>&& future,
                                                      ProxyStorageCudaTaskFuture::Storage&& storage)
{
    if (!future) {
        return SharedPtr<ITaskFuture>();
    }
    return SharedPtr<ITaskFuture>(new ProxyStorageCudaTaskFuture(std::move(future), std::move(storage)));
}

} // namespace QuorImageSdkTransforms::Cuda
