#pragma once

#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"

#include <cuda_runtime.h>

#include <memory>

namespace QuorImageSdkTransforms::Cuda::LuMa3d {

// Applies a LuMa3d configuration in place to every frame on the queue's stream. The first frame
// stages the tables (the 1D LUTs in device memory, the 3D LUT as a 3D texture of four-float
// texels); the first render uploads them. The output is the input block with the input
// frame's metadata.
class LuMa3dRendererCuda final : public CudaRendererBase<Common::LuMa3d::LuMa3dConfig, Common::TransformKind::LuMa3d> {
public:
    LuMa3dRendererCuda() = default;

    // True while staged tables wait for their upload, which this frame's render makes.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // The tables of one configuration, bound to their devices.
    struct Tables {
        std::shared_ptr<CudaBufferLutDevice> lutDevice;
        std::shared_ptr<CudaTextureLutDevice<float4>> textureLutDevice;
        Common::LutStore<float4> lut3dStore;
        Common::LutStore<float> lut1dRedStore;
        Common::LutStore<float> lut1dGreenStore;
        Common::LutStore<float> lut1dBlueStore;
    };

    void onConfigure(Common::LuMa3d::LuMa3dConfig& config) override;
    // Binds the stores to devices of queue and stages the configuration's tables.
    void setUpTables(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    std::unique_ptr<Tables> m_tables;
};

} // namespace QuorImageSdkTransforms::Cuda::LuMa3d
