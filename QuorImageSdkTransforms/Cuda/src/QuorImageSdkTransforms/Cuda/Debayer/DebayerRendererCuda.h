#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

// Renders 16-bit Bayer or monochrome frames into a new float block on the queue's stream: one
// float per pixel for monochrome input, else three interleaved (red, green, blue). The path is
// chosen by configure; the proxy weight tables are staged on the first frame after configure and
// uploaded on the first proxy frame.
class DebayerRendererCuda final
    : public CudaRendererBase<Common::Debayer::DebayerConfig, Common::TransformKind::Debayer> {
public:
    DebayerRendererCuda();
    ~DebayerRendererCuda() override;

    uint64_t getOutputBufferSize() override;
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // Selects the path: the monochrome conversion for monochrome input, the proxy for
    // "proxy4x4". ResultCodeOperationNotSupported for a method without a path.
    void onConfigure(Common::Debayer::DebayerConfig& config) override;
    uint32_t channelCount() const;
    void stageProxyWeights(const Common::Debayer::DebayerConfig& config,
                           QuorImageSdk::Platform::ICommandQueueProvider* queue);

    // Null for the proxy path, whose launch takes the tables.
    DebayerLaunch m_launch = nullptr;
    uint32_t m_outputHeight = 0;
    uint32_t m_outputWidth = 0;
    Common::LutStore<float> m_proxyRed;
    Common::LutStore<float> m_proxyGreen;
    Common::LutStore<float> m_proxyBlue;
};

} // namespace QuorImageSdkTransforms::Cuda::Debayer
