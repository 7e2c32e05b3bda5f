#pragma once

#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"

namespace QuorImageSdkTransforms::Cuda::BufferConversion {

// Converts each frame into a new pitched block on the queue's stream, in the target format of
// its parameters; the output frame metadata carries the new block's pitch.
class BufferConversionCuda final : public CudaRendererBase<Common::BufferConversion::BufferConversionConfig,
                                                           Common::TransformKind::BufferConversion> {
public:
    BufferConversionCuda() = default;

    uint64_t getOutputBufferSize() override;
    bool updateFrame(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& frameMetadata,
                     QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame) override;
    void renderSample(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                      QuorImageSdk::Platform::ICommandQueueProvider* queue,
                      QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                      QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& outMemBlock,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& outputMetadata,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;
};

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
