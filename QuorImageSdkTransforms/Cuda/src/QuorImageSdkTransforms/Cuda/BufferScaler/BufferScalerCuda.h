#pragma once

#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::BufferScaler {

// Scales the float samples of each frame in place on the queue's stream: the output is the
// input block with the input frame's metadata.
class BufferScalerCuda final : public Common::ITransformRenderer {
public:
    BufferScalerCuda() = default;

    QuorImageSdk::Result configure(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputDescriptor,
                                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters) override;
    Common::InputAccessPolicy getInputAccessPolicy() override;
    uint64_t getIntermediateBufferSize() override;
    uint64_t getOutputBufferSize() override;
    uint64_t getExtraBufferSize() override;
    bool updateFrame(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& frameMetadata,
                     QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame) override;
    void renderSample(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                      QuorImageSdk::Platform::ICommandQueueProvider* queue,
                      QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                      QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& outMemBlock,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& outputMetadata,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;
    void resetTemporalState() override;

private:
    std::unique_ptr<Common::BufferScaler::BufferScalerConfig> m_config;
};

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
