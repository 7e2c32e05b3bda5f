#pragma once

#include "QuorImageSdkTransforms/Common/Denoise/DenoiseConfig.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"

#include <cuda_runtime.h>

#include <memory>

namespace QuorImageSdkTransforms::Cuda::Denoise {

// The CUDA worker of the Denoise transform. It keeps the previous output frame on the device and
// denoises each frame against it into a block of the output allocator, then copies the new output
// into a block of its own, which becomes the previous frame once the instance commits the frame;
// the block it replaces takes the copy of the frame after. A block handed out as output is never
// written again: it is the host's. A frame that is never committed (its push failed) leaves the
// previous frame as it was. The first frame after construction or a reset runs no kernel: its
// output is a copy of the input, and so is the previous frame it primes. An event recorded after
// each copy orders it before the next frame's kernel, whatever queue that frame comes on.
class DenoiseRendererCuda final
    : public CudaRendererBase<Common::Denoise::DenoiseConfig, Common::TransformKind::Denoise> {
public:
    DenoiseRendererCuda() = default;
    ~DenoiseRendererCuda() override;

    // One picture each: a frame allocates one output block and at most one intermediate block (the
    // copy that becomes the previous frame).
    uint64_t getIntermediateBufferSize() override;
    uint64_t getOutputBufferSize() override;
    // Creates the LUT device on the first call; returns firstFrame.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;
    // Forgets the previous frame; the tables and the configuration stay.
    void resetTemporalState() override;
    // The last rendered frame becomes the previous frame.
    void commitFrame() noexcept override;

private:
    // Hands the new configuration the table stores of its mode.
    void onConfigure(Common::Denoise::DenoiseConfig& config) override;
    uint64_t pictureSize() const;

    std::shared_ptr<CudaBufferLutDevice> m_lutDevice;
    Common::LutStore<int16_t> m_noiseLutStore;
    Common::LutStore<float> m_sarn2NoiseLutStore;
    Common::LutStore<int32_t> m_sarn2WeightStore;
    // The frame the next one is denoised against (none after construction or a reset), the block
    // of the previous frame before it, which the next frame's copy goes into (none until a second
    // frame), and the copy of the last rendered frame until it is committed.
    PitchedOutput m_previousFrame;
    PitchedOutput m_spareFrame;
    PitchedOutput m_renderedFrame;
    cudaEvent_t m_frameEvent = nullptr;
};

} // namespace QuorImageSdkTransforms::Cuda::Denoise
