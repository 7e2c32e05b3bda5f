#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdkTransforms/Common/ILutDevice.h"
#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"

#include <array>
#include <memory>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {

// The CUDA renderer of the LuMaTaLu transform. Per frame it hands the frame to the image core,
// stages every table the configuration reports changed, and rewrites the frame in place with the
// monochrome kernel or the colour kernel instance the configuration selects.
class LuMaTaLuRendererCuda final
    : public CudaRendererBase<Common::LuMaTaLu::LuMaTaLuConfig, Common::TransformKind::LuMaTaLu> {
public:
    LuMaTaLuRendererCuda();
    ~LuMaTaLuRendererCuda() override;

    // True while a table the render reads waits for its upload (stored for this frame, or for an
    // earlier one whose push was refused), so that a later frame waits for the upload.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    // The output block is the input block.
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // Creates the host allocator and the LUT device for the queue's device once.
    void setUpLutDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue);
    // Whether a table the render reads is still to be uploaded.
    bool hasPendingTables() const;

    float m_tbccDesaturation = 0.0f;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_frameMetadata;
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryAllocator> m_hostAllocator;
    std::shared_ptr<Common::ILutDevice> m_lutDevice;
    std::array<Common::LutStore<float>, 3> m_inputLuts;
    Common::LutStore<float> m_outputLut;
    Common::LutStore<float> m_tbccRedTable;
    Common::LutStore<float> m_tbccGreenTable;
};

} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
