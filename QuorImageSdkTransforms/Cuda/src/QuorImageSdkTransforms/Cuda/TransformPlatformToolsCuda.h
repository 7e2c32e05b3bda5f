#pragma once

#include "QuorImageSdkTransforms/Common/TransformPlatformTools.h"

namespace QuorImageSdkTransforms::Cuda {

// The CUDA side of a frame push: the queue's device is made current for the rest of the push,
// queues are ordered after other queues' futures on the GPU (no host wait), and the futures of
// a frame are events recorded on the queue's stream, wrapped with the objects the frame's GPU
// work uses. Every queue given here must be a CUDA queue.
class TransformPlatformToolsCuda final : public Common::TransformPlatformTools {
public:
    TransformPlatformToolsCuda();

    // ResultCodeInvalidArgument "Command queue provider is not ICudaCommandQueueProvider." or "TaskFuture is not
    // ICudaTaskFuture." for a queue or future of another kind (also a null one); ResultCodeUnknownError
    // "cudaStreamWaitEvent failed: <error name>".
    QuorImageSdk::Result waitForFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                       QuorImageSdk::Platform::ITaskFuture* future) override;
    // A recorded CudaTaskFuture. Throws ResultCodeInvalidArgument for a queue of another kind and whatever the
    // future's creation or recording fails with.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue) override;
    // A ProxyStorageCudaTaskFuture holding its own reference to future. Throws ResultCodeInvalidArgument
    // "createProxyFuture: not a ICudaTaskFuture" for a future of another kind or an empty one;
    // keepAlive then stays with the caller.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    createProxyFuture(const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>& future,
                      std::vector<QuorImageSdk::SharedPtr<QuorImageSdk::IInterfaceObject>>&& keepAlive) override;
    // Whether the CUDA runtime can count its devices; throws std::bad_alloc when it could not have
    // the memory to answer.
    bool isSupported() override;
    // Makes the queue's device current and leaves it so. Throws ResultCodeInvalidArgument for a queue of another
    // kind, ResultCodeUnknownError "cuda error getting device: " / "cuda error setting device: " + error name.
    void activateDevice(QuorImageSdk::Platform::ICommandQueueProvider* queue) override;
    // Waits on the host for the queue's stream. ResultCodeInvalidArgument "Command queue provider is not
    // ICudaCommandQueueProvider." for a queue of another kind; ResultCodeUnknownError "cudaStreamSynchronize
    // failed: <error name>".
    QuorImageSdk::Result synchronize(QuorImageSdk::Platform::ICommandQueueProvider* queue) override;
    // A CudaTaskFuture on the queue's device whose event is not recorded yet (complete until it
    // is). Throws as createSampleFuture does, before any record.
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::ITaskFuture>
    prepareSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue) override;
    // Records the future's event on the queue's stream. ResultCodeInvalidArgument as waitForFuture
    // for a queue or future of another kind; ResultCodeUnknownError "Error recording cuda event:
    // <error name>".
    QuorImageSdk::Result recordSampleFuture(QuorImageSdk::Platform::ICommandQueueProvider* queue,
                                            QuorImageSdk::Platform::ITaskFuture* future) override;
};

} // namespace QuorImageSdkTransforms::Cuda
