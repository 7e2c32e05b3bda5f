#pragma once

#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdkTransforms/Cuda/ICudaTaskFuture.h"

namespace QuorImageSdkTransforms::Cuda {

// A CUDA future that stands in for another one and keeps a list of objects (the blocks a
// frame's GPU work reads and writes, futures of uploads) alive until that work is done: the
// first wait releases the list once, last entry first; destroying an unwaited proxy waits for
// the work first. Being a CUDA future itself, a proxy may be waited on by other streams and
// wrapped again; its event is that of the innermost future.
class ProxyStorageCudaTaskFuture final : public ICudaTaskFuture {
public:
    using Storage = QuorImageSdk::Platform::ProxyStorageTaskFuture::Storage;

    // Takes over both; future must not be empty.
    ProxyStorageCudaTaskFuture(QuorImageSdk::SharedPtr<ICudaTaskFuture>&& future, Storage&& storage);

    ProxyStorageCudaTaskFuture(const ProxyStorageCudaTaskFuture&) = delete;
    ProxyStorageCudaTaskFuture& operator=(const ProxyStorageCudaTaskFuture&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getInterfaceId() const override;
    QuorImageSdk::Platform::TaskStatus getStatus() const override;
    QuorImageSdk::Result getResult() const override;
    QuorImageSdk::Platform::TaskStatus wait() override;
    cudaEvent_t getEvent() const override;

private:
    ~ProxyStorageCudaTaskFuture() = default;

    QuorImageSdk::Platform::ProxyStorageTaskFuture m_proxy;
};

// An empty future gives an empty handle and leaves storage with the caller, untouched; any
// other future gives a new proxy that has taken over both.
QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
makeProxyStorageCudaTaskFuture(QuorImageSdk::SharedPtr<ICudaTaskFuture>&& future,
                               ProxyStorageCudaTaskFuture::Storage&& storage);

} // namespace QuorImageSdkTransforms::Cuda
