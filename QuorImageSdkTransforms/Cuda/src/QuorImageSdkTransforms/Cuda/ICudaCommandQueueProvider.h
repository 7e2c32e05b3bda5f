#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda {

// A command queue of the CUDA platform: one CUDA stream on one device. Every GPU operation
// given the queue (copies, fills, kernel launches, events of task futures) is issued on its
// stream. The order of the virtual operations is fixed (slots 0 to 4).
class ICudaCommandQueueProvider : public QuorImageSdk::Platform::ICommandQueueProvider {
public:
    // "bf142919-b65c-4dea-b74a-958e92b56514".
    static const QuorImageSdk::Types::UUID& interfaceId();

    // Slot 3: the queue's stream, valid while the queue lives.
    virtual cudaStream_t getStream() const = 0;
    // Slot 4: the device the stream was created on.
    virtual int getDeviceIndex() const = 0;

protected:
    ICudaCommandQueueProvider() = default;
    ICudaCommandQueueProvider(const ICudaCommandQueueProvider&) = default;
    ICudaCommandQueueProvider& operator=(const ICudaCommandQueueProvider&) = default;
    ~ICudaCommandQueueProvider() = default;
};

// The queue as a CUDA queue: null for a null queue or a queue of another platform.
ICudaCommandQueueProvider* asCudaCommandQueueProvider(QuorImageSdk::Platform::ICommandQueueProvider* queue) noexcept;

} // namespace QuorImageSdkTransforms::Cuda
