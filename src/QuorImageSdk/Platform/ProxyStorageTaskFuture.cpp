/*
 * Forwards status, result and wait to the wrapped future, and empties the held storage either on
 * the first wait to finish or in the destructor, with the atomic flag deciding which waiter does
 * it.
 */
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"

#include <utility>

namespace QuorImageSdk::Platform {

ProxyStorageTaskFuture::ProxyStorageTaskFuture(SharedPtr<ITaskFuture>&& future, Storage&& storage)
{
    if (!future) {
        throw Result(ResultCodeInvalidArgument, "ProxyStorageTaskFuture needs a task future to wrap.");
    }
    // Storage is moved in only after the check, so a throw for an empty future leaves the caller's
    // storage untouched.
    m_storage = std::move(storage);
    m_future = std::move(future);
}

ProxyStorageTaskFuture::~ProxyStorageTaskFuture()
{
    m_future->wait();
    // If a wait already released the storage, the vector is empty and this does nothing.
    releaseStorage();
    m_future.reset();
}

void ProxyStorageTaskFuture::destroy()
{
    delete this;
}

TaskStatus ProxyStorageTaskFuture::getStatus() const
{
    return m_future->getStatus();
}

Result ProxyStorageTaskFuture::getResult() const
{
    return m_future->getResult();
}

TaskStatus ProxyStorageTaskFuture::wait()
{
    const TaskStatus status = m_future->wait();
    // The plain load skips the exchange once released; the exchange lets exactly one of several
    // concurrent waiters release the storage.
    if (m_released.load()) {
        return status;
    }
    if (m_released.exchange(true)) {
        return status;
    }
    releaseStorage();
    return status;
}

// Each entry is taken off the vector before it is released: the object added last goes first.
void ProxyStorageTaskFuture::releaseStorage() noexcept
{
    while (!m_storage.empty()) {
        SharedPtr<IInterfaceObject> last = std::move(m_storage.back());
        m_storage.pop_back();
    }
}

SharedPtr<ITaskFuture> createProxyStorageTaskFuture(SharedPtr<ITaskFuture>&& future,
                                                    ProxyStorageTaskFuture::Storage&& storage)
{
    if (!future) {
        return SharedPtr<ITaskFuture>();
    }
    return SharedPtr<ITaskFuture>(new ProxyStorageTaskFuture(std::move(future), std::move(storage)));
}

} // namespace QuorImageSdk::Platform
