#pragma once

#include "QuorImageSdk/Platform/ICommandQueueProvider.h"
#include "QuorImageSdk/Platform/ITaskFuture.h"
#include "QuorImageSdk/Types/IInterfaceObject.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdk/Types/UUID.h"

#include <vector>

namespace QuorImageSdkTransforms::Common {

// The operations of one compute platform that transform instances need around a frame: making
// the queue's device current, ordering a queue after a future, and creating the futures that
// complete a frame. One object is shared (std::shared_ptr) by an instance builder and every
// instance it creates. The order of the virtual operations is fixed (destructors, then slots 2
// to 9 as declared).
class TransformPlatformTools {
public:
    // platformId must have static lifetime; it is not owned.
    explicit TransformPlatformTools(const QuorImageSdk::Types::UUID* platformId);
    virtual ~TransformPlatformTools();

    TransformPlatformTools(const TransformPlatformTools&) = delete;
    TransformPlatformTools& operator=(const TransformPlatformTools&) = delete;

    // Slot 2: makes later work on queue wait until future has completed. Problems are reported in
    // the result only, never thrown.
    virtual QuorImageSdk::Result waitForFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                               QuorImageSdk::Platform::ITaskFuture* future) = 0;

    // Slot 3: a future that completes when all work enqueued on queue so far is done.
    virtual QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue) = 0;

    // Slot 4: a future that completes with future and keeps every handle of keepAlive alive until
    // it has been waited on or destroyed.
    virtual QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createProxyFuture(const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>&& keepAlive) = 0;

    // Slot 5: whether the platform can be used at all on this machine.
    virtual bool isSupported() = 0;

    // Slot 6: makes queue's device current for the calling thread and throws on failure. A
    // platform without per-thread device state keeps this base version, which does nothing.
    virtual void activateDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    // Slot 7: blocks the calling thread until all work enqueued on queue so far is done, for when
    // no future of the queue can be made. Problems are reported in the result only, never thrown.
    // A platform whose queues have done their work when it is handed over keeps this base
    // version, which does nothing.
    virtual QuorImageSdk::Result synchronize(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    // Slot 8: the future of a frame's work, made before that work is queued, so that nothing is
    // allocated once it is: complete until recordSampleFuture marks the work queued so far. A
    // platform whose queues have done their work when it is handed over keeps this base version,
    // which returns createSampleFuture's.
    virtual QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    prepareSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue);

    // Slot 9: makes future (one of prepareSampleFuture's, or null) complete when all work enqueued
    // on queue so far is done. Problems are reported in the result only, never thrown; the future
    // is then left as it was. The base version does nothing.
    virtual QuorImageSdk::Result recordSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                                    QuorImageSdk::Platform::ITaskFuture* future);

    // The platform that builders and instances using these tools report as theirs.
    const QuorImageSdk::Types::UUID* getPlatformId() const { return m_platformId; }

private:
    const QuorImageSdk::Types::UUID* m_platformId;
};

} // namespace QuorImageSdkTransforms::Common
