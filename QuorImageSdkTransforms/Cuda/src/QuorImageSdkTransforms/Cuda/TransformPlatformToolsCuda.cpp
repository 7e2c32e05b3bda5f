/*
 * Implements the CUDA side of the platform tools, where queues wrap CUDA streams and futures wrap
 * CUDA events. Each entry point first casts its arguments to the CUDA interfaces and refuses
 * others with ResultCodeInvalidArgument. A future is made in two steps: prepareSampleFuture
 * creates a CudaTaskFuture for the queue's device, and recordSampleFuture records its event on the
 * stream; createSampleFuture runs both. waitForFuture orders one stream after an event on the GPU,
 * synchronize blocks the host, and activateDevice switches the thread's current device.
 */
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"
#include "QuorImageSdkTransforms/Cuda/CudaTaskFuture.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/ProxyStorageCudaTaskFuture.h"

#include <cuda_runtime.h>
#include <new>

#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeInvalidArgument;
using QuorImageSdk::ResultCodeUnknownError;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::ITaskFuture;

namespace {

// A failed runtime call, reported as a Result. CUDA also keeps the error as the thread's last
// error; it is taken off the thread, so that a later launch check does not report it again.
Result runtimeFailure(const char* text, cudaError_t error)
{
    cudaGetLastError();
    return Result(ResultCodeUnknownError, withCudaError(text, error).c_str());
}

// The CUDA queue and future behind a queue and a future of the interfaces, or the Result that
// refuses one of another platform.
Result asCudaQueueAndFuture(ICommandQueueProvider* queue, ITaskFuture* future, ICudaCommandQueueProvider*& cudaQueue,
                            ICudaTaskFuture*& cudaFuture)
{
    cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        return Result(ResultCodeInvalidArgument, "Command queue provider is not ICudaCommandQueueProvider.");
    }
    // The queue is checked first; when both are of the wrong kind, only the queue's message comes
    // back.
    cudaFuture = asCudaTaskFuture(future);
    if (!cudaFuture) {
        return Result(ResultCodeInvalidArgument, "TaskFuture is not ICudaTaskFuture.");
    }
    return Result::success();
}

} // namespace

TransformPlatformToolsCuda::TransformPlatformToolsCuda()
    : TransformPlatformTools(&QuorImageSdk::Platform::cudaPlatformId())
{
}

Result TransformPlatformToolsCuda::waitForFuture(ICommandQueueProvider* queue, ITaskFuture* future)
{
    ICudaCommandQueueProvider* cudaQueue = nullptr;
    ICudaTaskFuture* cudaFuture = nullptr;
    const Result checked = asCudaQueueAndFuture(queue, future, cudaQueue, cudaFuture);
    if (!checked.isSuccess()) {
        return checked;
    }
    // Queues the wait without blocking the host: work submitted later on this stream starts only
    // once the event has completed; an event never recorded counts as complete.
    const cudaError_t queued = cudaStreamWaitEvent(cudaQueue->getStream(), cudaFuture->getEvent(), 0);
    if (queued != cudaSuccess) {
        return runtimeFailure("cudaStreamWaitEvent failed: ", queued);
    }
    return Result::success();
}

SharedPtr<ITaskFuture> TransformPlatformToolsCuda::createSampleFuture(ICommandQueueProvider* queue)
{
    // Preparing throws for a queue of another kind before anything is recorded; when the record
    // fails, its Result is thrown and the prepared future is released with this SharedPtr.
    SharedPtr<ITaskFuture> future = prepareSampleFuture(queue);
    const Result recorded = recordSampleFuture(queue, future.get());
    if (!recorded.isSuccess()) {
        throw recorded;
    }
    return future;
}

SharedPtr<ITaskFuture> TransformPlatformToolsCuda::prepareSampleFuture(ICommandQueueProvider* queue)
{
    ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        throw Result(ResultCodeInvalidArgument,
                     "Invalid cuda queue provider in TransformPlatformToolsCuda::createSampleFuture");
    }
    // Only the queue's device index goes to the future, not the queue itself.
    return SharedPtr<ITaskFuture>(new CudaTaskFuture(cudaQueue->getDeviceIndex()));
}

Result TransformPlatformToolsCuda::recordSampleFuture(ICommandQueueProvider* queue, ITaskFuture* future)
{
    ICudaCommandQueueProvider* cudaQueue = nullptr;
    ICudaTaskFuture* cudaFuture = nullptr;
    const Result checked = asCudaQueueAndFuture(queue, future, cudaQueue, cudaFuture);
    if (!checked.isSuccess()) {
        return checked;
    }
    // Marks the point in the stream after all work queued so far; the event completes when the GPU
    // reaches that point, and recording again moves the point.
    const cudaError_t recorded = cudaEventRecord(cudaFuture->getEvent(), cudaQueue->getStream());
    if (recorded != cudaSuccess) {
        return runtimeFailure("Error recording cuda event: ", recorded);
    }
    return Result::success();
}

SharedPtr<ITaskFuture>
TransformPlatformToolsCuda::createProxyFuture(const SharedPtr<ITaskFuture>& future,
                                              std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&& keepAlive)
{
    SharedPtr<ICudaTaskFuture> cudaFuture = QuorImageSdk::interfaceCast<ICudaTaskFuture>(future);
    if (!cudaFuture) {
        throw Result(ResultCodeInvalidArgument, "createProxyFuture: not a ICudaTaskFuture");
    }
    // The cast's own reference and the caller's keepAlive are both moved into the proxy, so no
    // further reference is taken.
    return makeProxyStorageCudaTaskFuture(std::move(cudaFuture), std::move(keepAlive));
}

bool TransformPlatformToolsCuda::isSupported()
{
    int count = 0;
    // The count itself is not checked: any successful call returns true.
    const cudaError_t error = cudaGetDeviceCount(&count);
    if (error != cudaSuccess) {
        // The answer is the whole report: the error is taken off the thread.
        cudaGetLastError();
        // A runtime that could not have the memory to answer says nothing of the platform.
        if (error == cudaErrorMemoryAllocation) {
            throw std::bad_alloc();
        }
        // Any other error, such as no device or no usable driver, means the platform is not
        // supported.
        return false;
    }
    return true;
}

void TransformPlatformToolsCuda::activateDevice(ICommandQueueProvider* queue)
{
    ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        throw Result(ResultCodeInvalidArgument,
                     "Invalid cuda queue provider in TransformPlatformToolsCuda::activateDevice");
    }
    int current = 0;
    // Asking first skips cudaSetDevice when the device is already current; for example, queue
    // device 1 with device 1 current returns at once.
    const cudaError_t got = cudaGetDevice(&current);
    if (got != cudaSuccess) {
        throw runtimeFailure("cuda error getting device: ", got);
    }
    if (current == cudaQueue->getDeviceIndex()) {
        return;
    }
    // The texture allocators select no device, so their tables go to the device made current here.
    const cudaError_t set = cudaSetDevice(cudaQueue->getDeviceIndex());
    if (set != cudaSuccess) {
        throw runtimeFailure("cuda error setting device: ", set);
    }
}

Result TransformPlatformToolsCuda::synchronize(ICommandQueueProvider* queue)
{
    ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(queue);
    if (!cudaQueue) {
        return Result(ResultCodeInvalidArgument, "Command queue provider is not ICudaCommandQueueProvider.");
    }
    // Blocks the host until all work queued on the stream is done; the error returned can come
    // from earlier asynchronous work on the stream, not only from this call.
    const cudaError_t done = cudaStreamSynchronize(cudaQueue->getStream());
    if (done != cudaSuccess) {
        return runtimeFailure("cudaStreamSynchronize failed: ", done);
    }
    return Result::success();
}

} // namespace QuorImageSdkTransforms::Cuda
