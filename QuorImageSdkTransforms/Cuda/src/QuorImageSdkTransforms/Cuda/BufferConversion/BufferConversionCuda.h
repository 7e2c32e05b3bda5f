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
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;
};

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
