#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMemoryAllocator.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Transform/IReferencedSamplesIterator.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// What a transform does with its input buffer; the values belong to the transform and the
// caller, the framework passes them on.
using InputAccessPolicy = int32_t;

// A runnable transform: samples pushed into it come back processed, with a task future that
// completes when the work is done. The order of the virtual operations is fixed (slots 0 to 18).
class ITransformInstance : public IInterfaceObject {
public:
    // Slots 2 to 4.
    virtual const Types::UUID& getInputPlatformId() const = 0;
    virtual const Types::UUID& getProcessingPlatformId() const = 0;
    virtual const Types::UUID& getOutputPlatformId() const = 0;
    // Slot 5: the hash of the metadata and parameters the instance was made from.
    virtual uint64_t getHash() const = 0;
    // Slot 6.
    virtual uint64_t getInputCount() const = 0;
    // Slot 7: throws a Result for an input index that does not exist.
    virtual InputAccessPolicy getInputAccessPolicy(uint64_t index) const = 0;
    // Slot 8.
    virtual InputAccessPolicy getAccessPolicy() const = 0;
    // Slot 9.
    virtual Result setInputAccessPolicy(InputAccessPolicy policy) = 0;
    // Slots 10 to 12: bytes per frame.
    virtual uint64_t getExtraBufferSize() const = 0;
    virtual uint64_t getIntermediateBufferSize() const = 0;
    virtual uint64_t getOutputBufferSize() const = 0;
    // Slot 13: whether frames must be pushed in stream order.
    virtual bool isStreaming() const = 0;
    // Slot 14: processes one sample on the queue; on success writes the output sample.
    virtual Result push(const SharedPtr<IAsyncSample>& input, Platform::ICommandQueueProvider* queue,
                        Platform::IMemoryAllocator& outputAllocator, Platform::IMemoryAllocator& intermediateAllocator,
                        SharedPtr<IAsyncSample>& output) = 0;
    // Slot 15: the display position the next push must carry.
    virtual int64_t getExpectedPosition() const = 0;
    // Slot 16.
    virtual int32_t getDirection() const = 0;
    // Slot 17: the positions to push before position when processing in direction.
    virtual Result getReferencedSamples(int64_t position, int32_t direction,
                                        SharedPtr<IReferencedSamplesIterator>& samples) = 0;
    // Slot 18.
    virtual Result releasePrechargeFuture(SharedPtr<Platform::ITaskFuture>& future) = 0;

protected:
    ITransformInstance() = default;
    ITransformInstance(const ITransformInstance&) = default;
    ITransformInstance& operator=(const ITransformInstance&) = default;
    ~ITransformInstance() = default;
};

} // namespace QuorImageSdk::Transform
