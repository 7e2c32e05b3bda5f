#pragma once

#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"

namespace QuorImageSdkTransforms::Cuda::BufferScaler {

// Scales the float samples of each frame in place on the queue's stream: the output is the
// input block with the input frame's metadata.
class BufferScalerCuda final
    : public CudaRendererBase<Common::BufferScaler::BufferScalerConfig, Common::TransformKind::BufferScaler> {
public:
    BufferScalerCuda() = default;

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

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
