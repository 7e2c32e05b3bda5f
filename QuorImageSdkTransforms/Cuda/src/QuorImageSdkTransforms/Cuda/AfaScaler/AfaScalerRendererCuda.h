#pragma once

#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerLaunch.h"

#include <array>
#include <memory>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

// Resamples developed frames (one or three float channels) to the configured output size on the
// queue's stream, in one stage or in a cascade of stages through two intermediate images, which
// the stages between write in turn. The filter banks are staged on the first frame after each
// configure and uploaded by the frame that renders next; the renoise tables of third-generation
// material are staged whenever the image core has changed them (the patch once per
// configuration) and read by the kernels as textures.
class AfaScalerRendererCuda final
    : public CudaRendererBase<Common::AfaScaler::AfaScalerConfig, Common::TransformKind::AfaScaler> {
public:
    AfaScalerRendererCuda();
    ~AfaScalerRendererCuda() override;

    // The images between the stages: the first stage's output, and with more than two stages the
    // second's, which every later intermediate image fits in; 0 with one stage.
    uint64_t getIntermediateBufferSize() override;
    uint64_t getOutputBufferSize() override;
    // True when later frames must wait for what this frame uploads: while a bank or renoise table
    // the render reads waits for its upload (after a configure, when a renoise table was staged,
    // and after a push that was refused before uploading them).
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // The banks of the new configuration replace the staged ones at the next updateFrame, on the
    // devices already set up.
    void onConfigure(Common::AfaScaler::AfaScalerConfig& config) override;
    using StageBankStores = Common::AfaScaler::AfaScalerConfig::StageBankStores;

    void setUpLutDevices(QuorImageSdk::Platform::ICommandQueueProvider& queue);
    // Whether a table the render reads is still to be uploaded.
    bool hasPendingTables() const;
    void launchStage(const Common::AfaScaler::AfaScaler_data& stage, StageBankStores& banks,
                     QuorImageSdk::Platform::ICommandQueueProvider& queue, cudaStream_t stream, KeepAlive& keepAlive);
    uint32_t channelCount() const;
    // The intermediate images a frame needs: 0, 1 or 2 (used in turn by the stages between).
    size_t intermediateImageCount() const;

    // Pinned host memory staging the renoise tables.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostAllocator;
    RenoiseLuts m_renoiseLuts;
    // The device of the bank stores, whose host allocator stages the banks.
    std::shared_ptr<CudaBufferLutDevice> m_bankDevice;
    // The bank stores of each stage, as many as the configuration with the most stages needed.
    std::vector<StageBankStores> m_stageBanks;
    Common::LutStore<float> m_lumaRenoiseLutStore;
    Common::LutStore<float> m_noiseSigmaLutStore;
    Common::LutStore<float> m_renoisePatchStore;
    // Set by configure: the configuration's banks are still to be staged.
    bool m_banksToStage = false;
};

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
