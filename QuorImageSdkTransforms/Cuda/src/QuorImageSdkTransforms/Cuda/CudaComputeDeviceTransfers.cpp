// The asynchronous copies and fills of a CUDA device.
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"

#include "QuorImageSdk/Platform/MemoryTransfers.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"
#include "QuorImageSdkTransforms/Cuda/CudaTaskFuture.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/ProxyStorageCudaTaskFuture.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeInvalidArgument;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::checkTransfer2DBounds;
using QuorImageSdk::Platform::checkTransferSize;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Platform::keepTransferBlocksAlive;

namespace {

using Storage = ProxyStorageCudaTaskFuture::Storage;

// Every argument refusal of this file takes this form: ResultCodeInvalidArgument with the given
// text.
Result refusal(const std::string& message)
{
    return Result(ResultCodeInvalidArgument, message.c_str());
}

Result notACudaQueue()
{
    return refusal("Command queue is not ICudaCommandQueueProvider.");
}

Result noCudaBlock()
{
    return refusal("Either source or target block or both must reside on Cuda device");
}

// Platforms are told apart only by comparing the block's platform UUID with the fixed CPU and CUDA
// ids.
bool isCpuBlock(const IMemoryBlock& block)
{
    return block.getPlatformId() == QuorImageSdk::Platform::cpuPlatformId();
}

bool isCudaBlock(const IMemoryBlock& block)
{
    return block.getPlatformId() == QuorImageSdk::Platform::cudaPlatformId();
}

// Host memory (plain or pinned) reports the CPU platform; everything else is device memory.
cudaMemcpyKind copyKind(const IMemoryBlock& source, const IMemoryBlock& target)
{
    // The callers have already required one CUDA side, so a CPU source means a CUDA target: CPU to
    // CUDA is host-to-device, CUDA to CPU device-to-host, CUDA to CUDA device-to-device.
    if (isCpuBlock(source)) {
        return cudaMemcpyHostToDevice;
    }
    return isCpuBlock(target) ? cudaMemcpyDeviceToHost : cudaMemcpyDeviceToDevice;
}

// A copy or fill the runtime refused, reported as a Result. CUDA also keeps the error as the
// thread's last error; it is taken off the thread, so that a later launch check does not report
// it again.
Result issueFailed(const std::string& message)
{
    cudaGetLastError();
    return Result(QuorImageSdk::ResultCodeUnknownError, message.c_str());
}

Result copyFailed(cudaError_t error, cudaMemcpyKind kind)
{
    // The direction is appended as the numeric value of the cudaMemcpyKind enum.
    return issueFailed(withCudaError("Error copying cuda memory: ", error) + " dir: " + std::to_string(kind));
}

// Records a future after the work just issued on queue and hands it out wrapped with storage.
// A failed recording is returned unchanged. Without a future nothing would keep the blocks
// alive, so the issued work is waited for before they may go.
Result complete(ICudaCommandQueueProvider& queue, Storage&& storage, SharedPtr<ITaskFuture>& future)
{
    try {
        // The new future carries the device index of the queue the work was issued on.
        SharedPtr<CudaTaskFuture> recorded(new CudaTaskFuture(queue.getDeviceIndex()));
        const Result result = recorded->record(queue);
        if (!result.isSuccess()) {
            // A failed wait is only passed to checkCleanUpCall; the caller gets the recording
            // failure, and storage is released on return.
            checkCleanUpCall(cudaStreamSynchronize(queue.getStream()), "Error waiting for cuda stream: ");
            return result;
        }
        future = makeProxyStorageCudaTaskFuture(std::move(recorded), std::move(storage));
        return Result::success();
    } catch (...) {
        checkCleanUpCall(cudaStreamSynchronize(queue.getStream()), "Error waiting for cuda stream: ");
        throw;
    }
}

} // namespace

Result CudaComputeDevice::enqueueMemoryTransfer(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                                SharedPtr<IMemoryBlock> target, SharedPtr<ITaskFuture>& future)
{
    // guardInterfaceCall turns an exception thrown inside the lambda into a returned Result, so
    // none leaves the interface.
    return QuorImageSdk::guardInterfaceCall([&] {
        ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
        if (!cudaQueue) {
            return notACudaQueue();
        }
        if (!source || !target) {
            return refusal("Source and target blocks must not be null.");
        }
        // Sizes are checked before platforms, so a size mismatch is reported even when neither
        // block is on CUDA.
        if (const Result fits = checkTransferSize(*source, *target); !fits.isSuccess()) {
            return fits;
        }
        if (!isCudaBlock(*source) && !isCudaBlock(*target)) {
            return noCudaBlock();
        }
        const cudaMemcpyKind kind = copyKind(*source, *target);
        // Pointers and count are read before the shared pointers are moved into storage, after
        // which source and target are empty.
        const void* from = source->data();
        void* to = target->data();
        // The whole source is copied; checkTransferSize has already measured it against the
        // target.
        const size_t count = source->getSize();
        // storage holds both blocks until the returned future lets them go, or until complete has
        // waited for the stream.
        Storage storage = keepTransferBlocksAlive(std::move(source), std::move(target));
        // The copy is only queued on the queue's stream; the call returns before the bytes move.
        const cudaError_t issued = cudaMemcpyAsync(to, from, count, kind, cudaQueue->getStream());
        if (issued != cudaSuccess) {
            return copyFailed(issued, kind);
        }
        return complete(*cudaQueue, std::move(storage), future);
    });
}

Result CudaComputeDevice::enqueueMemoryTransfer2D(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                                  SharedPtr<IMemoryBlock> target, size_t widthBytes, size_t height,
                                                  size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch,
                                                  size_t targetRow, size_t targetColumnBytes, size_t targetPitch,
                                                  SharedPtr<ITaskFuture>& future)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
        if (!cudaQueue) {
            return notACudaQueue();
        }
        if (!source || !target) {
            return refusal("Source and target blocks must not be null.");
        }
        // Unlike the linear copy, the platform is checked before the bounds.
        if (!isCudaBlock(*source) && !isCudaBlock(*target)) {
            return noCudaBlock();
        }
        if (const Result fits =
                checkTransfer2DBounds(*source, *target, widthBytes, height, sourceRow, sourceColumnBytes, sourcePitch,
                                      targetRow, targetColumnBytes, targetPitch);
            !fits.isSuccess()) {
            return fits;
        }
        const cudaMemcpyKind kind = copyKind(*source, *target);
        // Start addresses are row times pitch plus column bytes: row 2, pitch 1024 and column 16
        // start 2064 bytes past the block's data.
        const char* from = static_cast<const char*>(source->data()) + sourceRow * sourcePitch + sourceColumnBytes;
        char* to = static_cast<char*>(target->data()) + targetRow * targetPitch + targetColumnBytes;
        Storage storage = keepTransferBlocksAlive(std::move(source), std::move(target));
        // height rows of widthBytes each are copied, each side stepping by its own pitch, so the
        // bytes between widthBytes and the pitch are left alone.
        const cudaError_t issued =
            cudaMemcpy2DAsync(to, targetPitch, from, sourcePitch, widthBytes, height, kind, cudaQueue->getStream());
        if (issued != cudaSuccess) {
            return copyFailed(issued, kind);
        }
        return complete(*cudaQueue, std::move(storage), future);
    });
}

Result CudaComputeDevice::enqueueFillBuffer(ICommandQueueProvider& queue, SharedPtr<IMemoryBlock> target, uint8_t value,
                                            SharedPtr<ITaskFuture>& future)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
        if (!cudaQueue) {
            return notACudaQueue();
        }
        // A null block and a block on any other platform give the same refusal; host memory cannot
        // be filled here.
        if (!target || !isCudaBlock(*target)) {
            return refusal("Memory block is not on Cuda device");
        }
        void* to = target->data();
        const size_t count = target->getSize();
        // Only the target needs keeping alive, as a fill has no source.
        Storage storage;
        storage.push_back(std::move(target));
        // Every byte of the block, its whole size, is set to value; value 0 zeroes it.
        const cudaError_t issued = cudaMemsetAsync(to, value, count, cudaQueue->getStream());
        if (issued != cudaSuccess) {
            // A fill failure carries no direction, unlike copyFailed.
            return issueFailed(withCudaError("Error filling cuda memory: ", issued));
        }
        return complete(*cudaQueue, std::move(storage), future);
    });
}

} // namespace QuorImageSdkTransforms::Cuda
