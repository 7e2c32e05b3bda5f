#pragma once

#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"

#include <array>
#include <memory>

namespace QuorImageSdkTransforms::Cuda::ImageInput {

// Turns each stored RAW frame into the 16-bit sample buffer its configuration plans: the crop is
// unpacked and given mirrored bands, or, in proxy mode, unpacked into an intermediate block, binned
// and then given its bands. The binning weights are uploaded once, on the first binned frame.
class ImageInputRendererCuda final
    : public CudaRendererBase<Common::ImageInput::ImageInputConfig, Common::TransformKind::ImageInput> {
public:
    ImageInputRendererCuda() = default;

    uint64_t getIntermediateBufferSize() override;
    uint64_t getOutputBufferSize() override;
    // True while binning kernels wait for their upload, which this frame's render makes.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    void onConfigure(Common::ImageInput::ImageInputConfig& config) override;
    void prepareBinningKernels(QuorImageSdk::Platform::ICommandQueueProvider* queue);
    PitchedOutput renderDirect(const QuorImageSdk::Transform::IAsyncSample& input, ICudaCommandQueueProvider& queue,
                               QuorImageSdk::Platform::IMemoryAllocator& outputAllocator);
    PitchedOutput renderBinned(const QuorImageSdk::Transform::IAsyncSample& input, ICudaCommandQueueProvider& queue,
                               QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                               QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                               std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive);

    // Set with the four weight kernels stored; empty until a binned frame needs them.
    std::shared_ptr<CudaBufferLutDevice> m_lutDevice;
    std::array<Common::LutStore<float>, 4> m_binningKernelStores;
};

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
