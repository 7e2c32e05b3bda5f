#pragma once

#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "QuorImageSdkTransforms/Common/ITransformRenderer.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <cstdint>
#include <memory>

namespace QuorImageSdkTransforms::Common {

// The instance of a transform whose renderer carries state from frame to frame. Frames must be
// pushed at consecutive display positions in the processing direction, which turns at the two
// ends of the stream. Before processing starts at a position the four positions preceding it are
// pushed as precharge: they are rendered, but their outputs are held back and their futures
// folded into the next normal output. getReferencedSamples moves the stream to a new start and
// says which positions to precharge. The per-frame work is done by an embedded
// IntraTransformInstance; its mutex is always taken after this instance's.
class StreamTransformInstance final : public QuorImageSdk::Transform::ITransformInstance {
public:
    // streamLength 0: the stream has no end, and, as one whose length is beyond the signed positions,
    // turns at INT64_MAX, the last position that can be written (lastStreamPosition). Throws what the
    // intra instance throws.
    StreamTransformInstance(std::unique_ptr<ITransformRenderer>&& renderer,
                            std::shared_ptr<TransformPlatformTools>&& tools,
                            QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& inputDescriptor,
                            int64_t streamLength, uint64_t hash);
    virtual ~StreamTransformInstance();

    StreamTransformInstance(const StreamTransformInstance&) = delete;
    StreamTransformInstance& operator=(const StreamTransformInstance&) = delete;

    void destroy() override;
    const QuorImageSdk::Types::UUID& getInterfaceId() const override;
    // Slots 2 to 12 answer as the embedded intra instance.
    const QuorImageSdk::Types::UUID& getInputPlatformId() const override;
    const QuorImageSdk::Types::UUID& getProcessingPlatformId() const override;
    const QuorImageSdk::Types::UUID& getOutputPlatformId() const override;
    uint64_t getHash() const override;
    uint64_t getInputCount() const override;
    QuorImageSdk::Transform::InputAccessPolicy getInputAccessPolicy(uint64_t index) const override;
    QuorImageSdk::Transform::InputAccessPolicy getAccessPolicy() const override;
    QuorImageSdk::Result setInputAccessPolicy(QuorImageSdk::Transform::InputAccessPolicy policy) override;
    uint64_t getExtraBufferSize() const override;
    uint64_t getIntermediateBufferSize() const override;
    uint64_t getOutputBufferSize() const override;
    bool isStreaming() const override;
    // A precharge push succeeds with output emptied and takes its position off the list; a normal
    // push advances the position. A refused or failed push changes neither, nor the renderer's
    // temporal state.
    QuorImageSdk::Result push(const QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& input,
                              QuorImageSdk::Platform::ICommandQueueProvider* queue,
                              QuorImageSdk::Platform::IMemoryAllocator& outputAllocator,
                              QuorImageSdk::Platform::IMemoryAllocator& intermediateAllocator,
                              QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output) override;
    // The display position the next normal push must carry.
    int64_t getExpectedPosition() const override;
    // 1 forward, 2 backward.
    int32_t getDirection() const override;
    // Moves the stream to position and direction (0: keep the current one, or choose by the
    // position), resets the renderer's temporal state and hands out the positions to precharge.
    // Unchanged position and direction just hand out what is left to precharge. A negative
    // position, a direction outside 0 to 2 and a position past the last one fail with ResultCodeInvalidArgument.
    QuorImageSdk::Result getReferencedSamples(
        int64_t position, int32_t direction,
        QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator>& samples) override;
    // One future for the precharge frames pushed since the last normal output; ResultCodeInvalidState when
    // there are none.
    QuorImageSdk::Result
    releasePrechargeFuture(QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace QuorImageSdkTransforms::Common
