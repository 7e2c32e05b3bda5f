#pragma once

#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"
#include "QuorImageSdkTransforms/Cuda/CudaBufferLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaRendererBase.h"
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionTables.h"

#include <cstdint>
#include <memory>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

// An entry of the image core's inverse dithering noise, as the noise store holds it.
using CoreNoiseEntry = camera_image_core::ColorPoint<int16_t>;

// The CUDA worker of the QUORCORE reconstruction. configure builds the configuration (with the
// image core's filters) and the two-phase reconstruction tables; the first frame brings the
// hyperplane weights (updateFrame) and the dithering data (renderSample) to the device. Each frame
// is then developed into the output window: by the crop of the base image in the proxy modes, by
// decomposition and reconstruction otherwise, and its overscan is mirrored in. It asks for no
// intermediate memory, although a full reconstruction takes four base-sized float images from the
// intermediate allocator per frame.
class QuorcoreReconstructionRendererCuda final
    : public CudaRendererBase<Common::QuorcoreReconstruction::QuorcoreReconstructionConfig,
                              Common::TransformKind::QuorcoreReconstruction> {
public:
    QuorcoreReconstructionRendererCuda() = default;

    // Output width x height x 3 floats.
    uint64_t getOutputBufferSize() override;
    // Sets up the device tables and stages the hyperplane weights whenever they are not set up
    // yet (a first frame, or a frame after a first one that failed before). Returns true when this
    // frame's render will upload: while the dithering data is still to be stored, or a table the
    // render reads (the weights only in a full reconstruction) waits for its upload.
    bool updateFrame(const MetaElementPtr& frameMetadata, Queue* queue, bool firstFrame) override;
    // Reads the frame's "internal" values (ResultCodeInvalidValue without them) and checks that
    // the input block holds the base image and, for a full reconstruction, the detail planes at
    // an even byte offset (ResultCodeInvalidValue) before anything is launched. The first frame
    // that gets that far fetches the dithering data; until one has stored it, every frame tries
    // again. Launch failures are thrown as ResultCodeUnknownError.
    void renderSample(Sample input, Queue* queue, Allocator& outputAllocator, Allocator& intermediateAllocator,
                      BlockPtr& outMemBlock, MetaElementPtr& outputMetadata, KeepAlive& keepAlive) override;

private:
    // ResultCodeInvalidValue "Unsupported filter kernels" for reconstruction kernels the tables or the
    // reconstruction kernels cannot take. A new configuration starts with new tables and
    // dithering data on the device.
    void onConfigure(Common::QuorcoreReconstruction::QuorcoreReconstructionConfig& config) override;
    // Sets up the stores on a device of the queue and stages the hyperplane weights of the
    // configuration's tightness; nothing is kept when a step fails.
    void setUpDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue);
    // Fetches the dithering data for the frame's sigma and saturation and stages it; the first
    // render is over once both tables are staged.
    void loadDithering(float ditherSigma, float ditherSaturation);

    ReconstructionTables m_tables;
    // Set once the stores are set up and the weights staged; null until then.
    std::shared_ptr<CudaBufferLutDevice> m_lutDevice;
    Common::LutStore<CoreNoiseEntry> m_noiseStore;
    Common::LutStore<uint16_t> m_lineOffsetStore;
    Common::LutStore<float> m_weightStore;
    // Until the dithering data of a first frame is stored.
    bool m_firstRender = true;
};

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
