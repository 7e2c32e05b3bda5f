#pragma once

#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/UserDeadPixel/UserDeadPixelConfig.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {

// Corrects the marked pixels of every frame in place on the queue's stream. The first frame
// stages the correction records, the first render uploads them; a configuration without records
// passes frames through without touching the queue. The output is the input block with the
// input frame's metadata. Without a configuration (configure refused absent parameters) the
// frame operations throw Result 8.
class UserDeadPixelRendererCuda final : public Common::ITransformRenderer {
public:
    UserDeadPixelRendererCuda() = default;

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
    const Common::UserDeadPixel::UserDeadPixelConfig& config() const;
    // Binds the record store to a device of queue and stages the records, once, when there are any.
    void prepareRecords(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    std::unique_ptr<Common::UserDeadPixel::UserDeadPixelConfig> m_config;
    Common::LutStore<uint16_t> m_recordStore;
};

} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
