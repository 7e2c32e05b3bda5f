#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <vector>

namespace QuorImageSdkTransforms::Common {

// What a renderer tells its instance about its use of the input buffer. The values are part of
// the host's contract; instances pass them on unchanged.
using InputAccessPolicy = int;

// The per-transform worker behind a transform instance, owned by exactly one instance
// (std::unique_ptr). The instance calls configure once before it exists, then updateFrame and
// renderSample for every pushed frame, and commitFrame for every frame it hands out. Errors are
// thrown as Result unless an operation says otherwise. The order of the virtual operations is
// fixed (destructors, then slots 2 to 10 as declared).
class ITransformRenderer {
public:
    virtual ~ITransformRenderer() = default;

    // Slot 2: builds the renderer's configuration from the input picture track descriptor and the
    // parameters (which may be null). A failure may be thrown or returned.
    virtual QuorImageSdk::Result
    configure(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> inputDescriptor,
              QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> parameters) = 0;

    // Slot 3.
    virtual InputAccessPolicy getInputAccessPolicy() = 0;

    // Slot 4: bytes of intermediate memory per frame; 0 when the renderer needs none.
    virtual uint64_t getIntermediateBufferSize() = 0;

    // Slot 5: bytes of the output block per frame.
    virtual uint64_t getOutputBufferSize() = 0;

    // Slot 6.
    virtual uint64_t getExtraBufferSize() = 0;

    // Slot 7: prepares the frame described by frameMetadata on queue; returns true when device
    // resources (tables, textures) are uploaded for this frame: whenever resources its render reads
    // are still pending, whichever call staged them and whatever firstFrame says.
    virtual bool updateFrame(const QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& frameMetadata,
                             QuorImageSdk::Platform::ICommandQueueProvider* queue, bool firstFrame) = 0;

    // Slot 8: allocates the output block (and any intermediate blocks) from the two allocators,
    // enqueues the frame's work on queue, sets outMemBlock and outputMetadata (both non-null
    // afterwards) and appends to keepAlive whatever else must live until the work is done.
    virtual void renderSample(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> input,
                              QuorImageSdk::Platform::ICommandQueueProvider* queue,
                              QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                              QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                              QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& outMemBlock,
                              QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>& outputMetadata,
                              std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>& keepAlive) = 0;

    // Slot 9: forgets the state carried from frame to frame. Renderers without such state throw
    // ResultCodeOperationNotSupported with their short name followed by " doesn't support resetTemporalState().".
    virtual void resetTemporalState() = 0;

    // Slot 10: the frame of the last renderSample was handed out. A renderer that carries state from
    // frame to frame takes that frame into it only now: until then its state is the one before the
    // frame, so that a push that fails after renderSample leaves it as it was, and the next
    // renderSample forgets the frame. Renderers without such state have nothing to do.
    virtual void commitFrame() noexcept {}

protected:
    ITransformRenderer() = default;
    ITransformRenderer(const ITransformRenderer&) = delete;
    ITransformRenderer& operator=(const ITransformRenderer&) = delete;
};

} // namespace QuorImageSdkTransforms::Common
