#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

#include <vector>

namespace QuorImageSdkTransforms::Common {

// What a push hands out for one frame, made before the frame's work is queued: the frame's future
// (prepareSampleFuture's, complete until recorded), the record of what the work uses, the proxy
// future that keeps that record alive until the work is done, and the output sample that carries
// the proxy. Once the work is queued, complete() only moves handles into them: a push that has
// queued its work (an in-place renderer has then rewritten its input) needs no more memory.
class FrameHandOut {
public:
    using Handles = std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>;
    using Blocks = std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>>;

    // The work each frame keeps alive until it is done, in the order it is released: last first.
    struct FrameWork {
        Handles rendererHandles;
        QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture> inputFuture;
        QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> inputBuffer;
        Blocks intermediateBlocks;
        Blocks outputBlocks;
    };

    // Makes the four objects for a frame of input's position and rational on queue; throws what
    // the tools or the allocations throw, having made nothing then.
    FrameHandOut(TransformPlatformTools& tools, QuorImageSdk::Platform::ICommandQueueProvider* queue,
                 const QuorImageSdk::Transform::IAsyncSample& input);
    ~FrameHandOut();

    FrameHandOut(const FrameHandOut&) = delete;
    FrameHandOut& operator=(const FrameHandOut&) = delete;

    // The frame's future, to be recorded once its work is queued (may be empty).
    const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future() const { return m_future; }

    // Moves the frame's output and work in and hands out the sample; allocates nothing. Call once.
    void complete(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                  QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>&& buffer, FrameWork&& work,
                  QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>& output) noexcept;

private:
    class WorkRecord;
    class OutputSample;

    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture> m_future;
    // The proxy holds the record; this handle only keeps it while the push lasts.
    QuorImageSdk::SharedPtr<WorkRecord> m_record;
    OutputSample* m_sample = nullptr;
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample> m_sampleHandle;
};

} // namespace QuorImageSdkTransforms::Common
