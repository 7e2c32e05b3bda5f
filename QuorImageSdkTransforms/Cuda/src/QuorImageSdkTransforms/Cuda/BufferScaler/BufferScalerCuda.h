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

    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;
};

} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
