#pragma once

#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"

#include <memory>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {

// The CUDA worker of the QUORCORE reconstruction. configure builds the configuration (with the
// image core's filters) and the two-phase reconstruction tables; the first frame brings the
// hyperplane weights (updateFrame) and the dithering data (renderSample) to the device. Each frame
// is then developed into the output window: by the crop of the base image in the proxy modes, by
// decomposition and reconstruction otherwise, and its overscan is mirrored in.
class QuorcoreReconstructionRendererCuda final : public Common::ITransformRenderer {
public:
    QuorcoreReconstructionRendererCuda();
    ~QuorcoreReconstructionRendererCuda() override;

    // Result 7 "Unsupported filter kernels" for reconstruction kernels the tables or the
    // reconstruction kernels cannot take; the configuration's own failures as it throws them.
    // A new configuration starts with new tables and dithering data on the device.
    QuorImageSdk::Result configure(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputDescriptor,
                                   QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters) override;
    Common::InputAccessPolicy getInputAccessPolicy() override;
    // 0, although a full reconstruction takes four base-sized float images from the intermediate
    // allocator per frame.
    uint64_t getIntermediateBufferSize() override;
    // Output width x height x 3 floats.
    uint64_t getOutputBufferSize() override;
    uint64_t getExtraBufferSize() override;
    // Sets up the device tables and stages the hyperplane weights whenever they are not set up
    // yet (a first frame, or a frame after a first one that failed before); returns true then and
    // on every first frame, false otherwise.
    bool updateFrame(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& frameMetadata,
                     QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame) override;
    // Reads the frame's "internal" values (Result 7 without them) and checks that the input block
    // holds the base image and, for a full reconstruction, the detail planes at an even byte
    // offset (Result 7) before anything is launched. The first frame that gets that far fetches the dithering data; until
    // one has stored it, every frame tries again. Launch failures are thrown as Result 1.
    void renderSample(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                      QuorImageSdk::Platform::ICommandQueueProvider* queue,
                      QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                      QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& outMemBlock,
                      QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& outputMetadata,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) override;
    // Result 10: the renderer keeps no state from frame to frame.
    void resetTemporalState() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
