#pragma once

#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {

// Converts each frame into a new pitched block on the queue's stream, in the target format of
// its parameters; the output frame metadata carries the new block's pitch.
class BufferConversionCuda final : public Common::ITransformRenderer {
public:
    BufferConversionCuda() = default;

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
    std::unique_ptr<Common::BufferConversion::BufferConversionConfig> m_config;
};

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
