#pragma once

#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/ICudaTaskFuture.h"

namespace QuorImageSdkTransforms::Cuda {

// Completes when the GPU has done the work queued on a stream up to the point where the future
// was recorded. It owns one event, created with blocking synchronisation (a waiting thread
// sleeps) and without timing. Handed out only through SharedPtr.
class CudaTaskFuture final : public ICudaTaskFuture {
public:
    // Creates the event on device deviceIndex, leaving the thread's current device as it was.
    // Throws std::runtime_error when the device cannot be read or selected, ResultCodeUnknownError "Error
    // creating cuda event: <error name>" when the event cannot be made.
    explicit CudaTaskFuture(int deviceIndex);

    CudaTaskFuture(const CudaTaskFuture&) = delete;
    CudaTaskFuture& operator=(const CudaTaskFuture&) = delete;

    // Records the event on queue's stream; ResultCodeUnknownError "Error recording cuda event: <error name>".
    QuorImageSdk::Result record(ICudaCommandQueueProvider& queue);

    void destroy() override;
    const QuorImageSdk::Types::UUID& getInterfaceId() const override;
    // Done once the event has fired, Queued before, Failed on any other CUDA error.
    QuorImageSdk::Platform::TaskStatus getStatus() const override;
    // Success unless the event reports an error other than "not ready"; then ResultCodeUnknownError "Cuda
    // Error: " followed by the runtime's last error.
    QuorImageSdk::Result getResult() const override;
    // Blocks until the event has fired: Done, or Failed on a CUDA error.
    QuorImageSdk::Platform::TaskStatus wait() override;
    cudaEvent_t getEvent() const override;

private:
    ~CudaTaskFuture();

    cudaEvent_t m_event = nullptr;
};

} // namespace QuorImageSdkTransforms::Cuda
