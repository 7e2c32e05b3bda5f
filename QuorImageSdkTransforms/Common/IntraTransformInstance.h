#pragma once

#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace QuorImageSdkTransforms::Common {

// The interface identifier that every transform instance of this module reports.
const QuorImageSdk::Types::UUID& transformInstanceInterfaceId();

// The instance of a transform whose frames do not depend on each other. It owns one renderer and
// pushes one frame at a time through it (pushes are serialised by a mutex held across the renderer
// calls): the input is checked against the size fixed at creation (an uncompressed frame's pitch
// against its block and the kernels' bounds), the queue's device is made current, the renderer
// updates and renders, and the output sample's future keeps the frame's input, the renderer's
// keep-alive list and every block the renderer allocated alive until the GPU work is done; the
// renderer commits the frame once its sample is made. The frame's future, its proxy and its sample
// are made before the renderer queues any work, and the frame's future is recorded after it (when
// the record fails, the push waits on the host for the queue instead): once its work is queued, a
// push allocates nothing and fails only when neither the record nor that wait can be done. Once a frame's updateFrame reported uploads,
// the frame's future becomes the resource future: every later push, on any queue, first (before the
// renderer's update) makes its queue wait on it, and waits for it on the host when the queue cannot
// be made to wait. When that host wait fails too, the push renders nothing and returns the queue's
// failure to wait; the renderer is left as it was, and the next push tries again. A push that fails
// after such an updateFrame still keeps its queue's future as the resource future; when none can be
// made, it waits on the host until the queue has run its work before it returns its (first)
// failure. When that wait fails as well, nothing can ever order later frames after the tables that
// push uploaded (the renderer counts them as uploaded, and the queue is not the instance's to reach
// again): every later push is refused with ResultCodeInvalidState, and a new instance, which
// uploads its tables afresh, is needed. A push that fails before the renderer queued its work has
// changed nothing the host can see. A CUDA renderer takes off the calling thread an error
// that the host's own runtime calls left there before the push (a launch is never blamed for it):
// the host finds no error of its own on the thread after a push, and must check its calls before
// pushing.
class IntraTransformInstance final : public QuorImageSdk::Transform::ITransformInstance {
public:
    // Fixes the required input size (and row bytes, rows and sample size) from the descriptor's
    // tag; any tag but the uncompressed, QUORRAW and QUORCORE picture track descriptors throws
    // ResultCodeInvalidValue "TransformInstance: Invalid Metadata tag.".
    IntraTransformInstance(std::unique_ptr<ITransformRenderer>&& renderer,
                           std::shared_ptr<TransformPlatformTools>&& tools,
                           QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& inputDescriptor,
                           uint64_t hash);
    // Releases the resource future, the descriptor and the tools, then deletes the renderer.
    virtual ~IntraTransformInstance();

    IntraTransformInstance(const IntraTransformInstance&) = delete;
    IntraTransformInstance& operator=(const IntraTransformInstance&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getInterfaceId() const override;
    const QuorImageSdk::Types::UUID& getInputPlatformId() const override;
    const QuorImageSdk::Types::UUID& getProcessingPlatformId() const override;
    const QuorImageSdk::Types::UUID& getOutputPlatformId() const override;
    uint64_t getHash() const override;
    uint64_t getInputCount() const override;
    // Index other than 0: throws ResultCodeIndexOutOfBounds "Index out of bounds".
    QuorImageSdk::Transform::InputAccessPolicy getInputAccessPolicy(uint64_t index) const override;
    QuorImageSdk::Transform::InputAccessPolicy getAccessPolicy() const override;
    // Always ResultCodeUnknownError: the policy is the renderer's.
    QuorImageSdk::Result setInputAccessPolicy(QuorImageSdk::Transform::InputAccessPolicy policy) override;
    uint64_t getExtraBufferSize() const override;
    uint64_t getIntermediateBufferSize() const override;
    uint64_t getOutputBufferSize() const override;
    bool isStreaming() const override;
    QuorImageSdk::Result push(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& input,
                              QuorImageSdk::Platform::ICommandQueueProvider* queue,
                              QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                              QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                              QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output) override;
    int64_t getExpectedPosition() const override;
    int32_t getDirection() const override;
    // Frames reference no other frames: an empty iterator.
    QuorImageSdk::Result getReferencedSamples(
        int64_t position, int32_t direction,
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator>& samples) override;
    // Always ResultCodeOperationNotSupported, with future emptied.
    QuorImageSdk::Result
    releasePrechargeFuture(QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future) override;

    // Lets the renderer forget the state it carries from frame to frame (between pushes).
    void resetTemporalState();
    // As push, but the renderer takes the frame into its temporal state only with commitFrame,
    // which an instance built around this one calls once its own steps after the push succeeded.
    QuorImageSdk::Result pushWithoutCommit(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& input,
                                           QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                           QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                                           QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                                           QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output);
    // Commits the frame of the last pushWithoutCommit (between pushes).
    void commitFrame();

private:
    QuorImageSdk::Result guardedPush(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& input,
                                     QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                     QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                                     QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                                     QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output,
                                     bool commit);
    QuorImageSdk::Result pushLocked(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& input,
                                    QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                    QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                                    QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                                    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output,
                                    bool commit);
    // Records the frame's future after the work queued so far, or else waits on the calling thread
    // until the queue has run it; throws the record's failure when neither can be done.
    void markFrameDone(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                       QuorImageSdk::Platform::ITaskFuture* future);
    // Orders the queue (or else the calling thread) after the last upload; throws the queue's
    // failure to wait when neither can be.
    void waitForLastUpload(QuorImageSdk::Platform::ICommandQueueProvider* queue);
    // Makes the queue's work so far the work later frames wait for: its future becomes the
    // resource future or, when none can be made, the calling thread waits for the queue; when
    // that fails too, later pushes are refused.
    void orderAfterQueue(QuorImageSdk::Platform::ICommandQueueProvider* queue) noexcept;
    void checkInput(const QuorImageSdk::Transform::IAsyncSample& input) const;
    void checkPitch(uint64_t pitch, uint64_t blockSize) const;

    std::unique_ptr<ITransformRenderer> m_renderer;
    std::shared_ptr<TransformPlatformTools> m_tools;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> m_inputDescriptor;
    uint64_t m_hash;
    uint64_t m_requiredSize = 0;
    uint64_t m_extraBufferSize = 0;
    uint64_t m_intermediateBufferSize = 0;
    uint64_t m_outputBufferSize = 0;
    uint64_t m_requiredPitch = 0;
    // Whether frames carry a pitch (uncompressed pictures), and the picture's rows and bytes per
    // sample (0 otherwise).
    bool m_uncompressed = false;
    uint64_t m_rows = 0;
    uint64_t m_sampleSize = 0;
    // The future of the last frame whose updateFrame reported uploads (null until then).
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture> m_resourceFuture;
    std::mutex m_mutex;
    bool m_firstFrame = true;
    // Set for good when the uploads of a failed push could be ordered neither on its queue nor on
    // the host.
    bool m_uploadsUnordered = false;
};

} // namespace QuorImageSdkTransforms::Common
