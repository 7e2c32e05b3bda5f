#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

// The CUDA renderer of the PrepDebayer transform. It stages the configuration's tables in
// texture memory whenever the configuration has not stored them yet, and per frame launches the
// per-quad kernel: in place without the crosstalk correction, into a new pitched block with it
// (the correction reads neighbouring quads).
class PrepDebayerRendererCuda final
    : public CudaRendererBase<Common::PrepDebayer::PrepDebayerConfig, Common::TransformKind::PrepDebayer> {
public:
    PrepDebayerRendererCuda();
    ~PrepDebayerRendererCuda() override;

    // 1 with the crosstalk correction, 0 (in place) without.
    Common::InputAccessPolicy getInputAccessPolicy() override;
    // storedWidth x storedHeight x 2 with the crosstalk correction, else 0.
    uint64_t getOutputBufferSize() override;
    // Stages the tables on a first push and whenever the configuration has not stored them (a
    // first push that failed, a new configuration); true while staged tables wait for the
    // upload of this frame.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // Creates the host allocator and the LUT devices for the queue's device once.
    void setUpLutDevices(QuorImageSdk::Platform::ICommandQueueProvider* queue);
    bool hasPendingTables() const;

    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostAllocator;
    std::shared_ptr<Common::ILutDevice> m_floatLutDevice;
    std::shared_ptr<Common::ILutDevice> m_shortLutDevice;
    Common::LutStore<float> m_inputLutStore;
    Common::LutStore<short> m_outputLut;
    Common::LutStore<float> m_xtcCurve;
    Common::LutStore<short> m_xtcUpperGreenTable;
    Common::LutStore<short> m_xtcLowerGreenTable;
};

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
