#pragma once

#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <atomic>
#include <vector>

namespace QuorImageSdk::Platform {

// Stands in for the future of asynchronous work and keeps a list of objects (the blocks the
// work reads and writes, other futures, ...) alive until that work has completed, so that the
// caller can drop its own references at once. The first wait to see the work finished releases
// the list, last element first; destroying the proxy waits for the work and releases whatever
// is still held. Status and result are those of the wrapped future.
class ProxyStorageTaskFuture final : public ITaskFuture {
public:
    using Storage = std::vector<SharedPtr<IInterfaceObject>>;

    // Takes over both. Throws ResultCodeInvalidArgument for an empty future. Entries of storage may be empty.
    ProxyStorageTaskFuture(SharedPtr<ITaskFuture>&& future, Storage&& storage);
    // Waits for the wrapped work, releases what storage still holds (last first), then the
    // wrapped future.
    ~ProxyStorageTaskFuture();

    ProxyStorageTaskFuture(const ProxyStorageTaskFuture&) = delete;
    ProxyStorageTaskFuture& operator=(const ProxyStorageTaskFuture&) = delete;

    void destroy() override;
    TaskStatus getStatus() const override;
    Result getResult() const override;
    // Waits on the wrapped future; the first caller to get past that wait releases the storage,
    // whatever the status is. Every call returns the wrapped future's terminal status.
    TaskStatus wait() override;

    // The wrapped future itself, without a new reference.
    ITaskFuture* getTaskFuture() const noexcept { return m_future.get(); }

private:
    void releaseStorage() noexcept;

    Storage m_storage;
    SharedPtr<ITaskFuture> m_future;
    std::atomic<bool> m_released{false};
};

// An empty future gives an empty handle and leaves storage with the caller, untouched; any
// other future gives a new proxy that has taken over both.
SharedPtr<ITaskFuture> createProxyStorageTaskFuture(SharedPtr<ITaskFuture>&& future,
                                                    ProxyStorageTaskFuture::Storage&& storage);

} // namespace QuorImageSdk::Platform
