#pragma once

#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {

// Corrects the marked pixels of every frame in place on the queue's stream. The first frame
// stages the correction records, the first render uploads them; a configuration without records
// passes frames through without touching the queue. The output is the input block with the
// input frame's metadata. Without a configuration (configure refused absent parameters) the
// frame operations throw ResultCodeInvalidState.
class UserDeadPixelRendererCuda final
    : public CudaRendererBase<Common::UserDeadPixel::UserDeadPixelConfig, Common::TransformKind::UserDeadPixel> {
public:
    UserDeadPixelRendererCuda() = default;

    // ResultCodeInvalidState for null parameters.
    QuorImageSdk::Result configure(MetaElementPtr inputDescriptor, MetaElementPtr parameters) override;
    // True while the records wait for their upload, which this frame's render makes.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    void onConfigure(Common::UserDeadPixel::UserDeadPixelConfig& config) override;
    // Binds the record store to a device of queue and stages the records, once, when there are any.
    void prepareRecords(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    Common::LutStore<uint16_t> m_recordStore;
};

} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
