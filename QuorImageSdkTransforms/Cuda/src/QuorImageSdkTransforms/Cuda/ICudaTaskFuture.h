#pragma once

#include "QuorImageSdk/Platform/ITaskFuture.h"

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda {

// A task future completed by a CUDA event; every future the CUDA platform hands out is one.
// Its status is only ever Queued, Done or Failed. The order of the virtual operations is fixed
// (slots 0 to 5).
class ICudaTaskFuture : public QuorImageSdk::Platform::ITaskFuture {
public:
    // "cf23a826-29a8-4611-bd48-6a31cea5fc0c".
    static const QuorImageSdk::Types::UUID& interfaceId();

    // Slot 5: the event that fires when the work is done, valid while the future lives; other
    // streams may wait on it.
    virtual cudaEvent_t getEvent() const = 0;

protected:
    ICudaTaskFuture() = default;
    ICudaTaskFuture(const ICudaTaskFuture&) = default;
    ICudaTaskFuture& operator=(const ICudaTaskFuture&) = default;
    ~ICudaTaskFuture() = default;
};

// The future as a CUDA future: null for a null future or a future of another kind.
ICudaTaskFuture* asCudaTaskFuture(QuorImageSdk::Platform::ITaskFuture* future) noexcept;

} // namespace QuorImageSdkTransforms::Cuda
