#pragma once

#include "QuorImageSdkTransforms/Common/ILutDevice.h"

#include <cuda_runtime.h>

#include <cstddef>
#include <memory>

namespace QuorImageSdkTransforms::Cuda {

// Uploads tables into texture memory of one CUDA device: a table of three dims becomes a 3D
// array, of two dims a 2D array, of any other count a range of linear memory, each with a
// texture object that samples the values as stored. The destination's data() is the address of
// its TextureHandles. Blocks come from a block cache of cacheSize bytes (0: none kept), which
// reuses a released block only for a table of the same shape and element type. Element types:
// float, float4 and short.
template <typename T>
class CudaTextureLutDevice final : public Common::ILutDevice {
public:
    // Only stores the index and creates the cache; no CUDA call is made.
    CudaTextureLutDevice(int deviceIndex, size_t cacheSize);
    ~CudaTextureLutDevice() override;

    CudaTextureLutDevice(const CudaTextureLutDevice&) = delete;
    CudaTextureLutDevice& operator=(const CudaTextureLutDevice&) = delete;

    // ResultCodeInvalidArgument "Command queue is not ICudaCommandQueueProvider." for a queue of another platform,
    // "source block must reside on CPU" for a source that is not host memory, and for dims with
    // a 0 or a source smaller than the product of the dims times sizeof(T) (no dims: one
    // element). The copy runs on the queue's stream with the LUT's device current; the caller
    // keeps source alive until the frame is done (keepAlive is not used). ResultCodeUnknownError with the CUDA
    // error string when the texture memory cannot be had or the copy cannot be issued. On any
    // failure destination is left as it was.
    QuorImageSdk::Result
    upload(QuorImageSdk::Platform::ICommandQueueProvider& queue,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> source,
           QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& destination, const std::vector<size_t>& dims,
           std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;

    int getDeviceIndex() const noexcept;

private:
    struct Impl;

    std::unique_ptr<Impl> m_impl;
};

extern template class CudaTextureLutDevice<float>;
extern template class CudaTextureLutDevice<float4>;
extern template class CudaTextureLutDevice<short>;

} // namespace QuorImageSdkTransforms::Cuda
