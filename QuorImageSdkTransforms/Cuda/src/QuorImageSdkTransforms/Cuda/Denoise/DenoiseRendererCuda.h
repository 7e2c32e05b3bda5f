#pragma once

#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::Denoise {

// The CUDA worker of the Denoise transform. It keeps the previous output frame on the device and
// denoises each frame against it, then copies the new output over it for the next frame. The
// first frame after construction or a reset only primes the previous frame with the input, which
// is also its output. An event recorded after each copy orders it before the next frame's
// kernel, whatever queue that frame comes on.
class DenoiseRendererCuda final : public Common::ITransformRenderer {
public:
    DenoiseRendererCuda();
    ~DenoiseRendererCuda() override;

    QuorImageSdk::Result configure(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputDescriptor,
                                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters) override;
    Common::InputAccessPolicy getInputAccessPolicy() override;
    // One picture each: the previous frame and the output.
    uint64_t getIntermediateBufferSize() override;
    uint64_t getOutputBufferSize() override;
    uint64_t getExtraBufferSize() override;
    // Creates the LUT device on the first call; returns firstFrame.
    bool updateFrame(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& frameMetadata,
                     QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame) override;
    void renderSample(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                      QuorImageSdk::Platform::ICommandQueueProvider* queue,
                      QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                      QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& outMemBlock,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& outputMetadata,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;
    // Forgets the previous frame; the tables and the configuration stay.
    void resetTemporalState() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QuorImageSdkTransforms::Cuda::Denoise
