#pragma once

#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"

namespace QuorImageSdkTransforms::Cuda {

// The command queue of the CUDA platform. It owns its stream and destroys it with itself; work
// already issued still completes, and futures recorded on the stream keep their own events.
class CudaCommandQueueProvider final : public ICudaCommandQueueProvider {
public:
    // Takes over stream, which was created on device deviceIndex.
    CudaCommandQueueProvider(cudaStream_t stream, int deviceIndex) noexcept;

    CudaCommandQueueProvider(const CudaCommandQueueProvider&) = delete;
    CudaCommandQueueProvider& operator=(const CudaCommandQueueProvider&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getInterfaceId() const override;
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    cudaStream_t getStream() const override;
    int getDeviceIndex() const override;

private:
    ~CudaCommandQueueProvider();

    cudaStream_t m_stream;
    int m_deviceIndex;
};

} // namespace QuorImageSdkTransforms::Cuda
