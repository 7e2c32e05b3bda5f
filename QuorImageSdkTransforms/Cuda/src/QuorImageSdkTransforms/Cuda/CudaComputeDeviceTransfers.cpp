// The asynchronous copies and fills of a CUDA device.
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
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
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Platform::ITaskFuture;

namespace {

using Storage = ProxyStorageCudaTaskFuture::Storage;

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

// Keeps a read-only source block alive among the objects of a proxy future.
class ConstBlockHolder final : public QuorImageSdk::IInterfaceObject {
public:
    explicit ConstBlockHolder(SharedPtr<const IMemoryBlock>&& block) noexcept
        : m_block(std::move(block))
    {
    }
    void destroy() override { delete this; }

private:
    ~ConstBlockHolder() = default;

    SharedPtr<const IMemoryBlock> m_block;
};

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
    if (isCpuBlock(source)) {
        return cudaMemcpyHostToDevice;
    }
    return isCpuBlock(target) ? cudaMemcpyDeviceToHost : cudaMemcpyDeviceToDevice;
}

Result copyFailed(cudaError_t error, cudaMemcpyKind kind)
{
    return Result(QuorImageSdk::ResultCodeUnknownError,
                  (withCudaError("Error copying cuda memory: ", error) + " dir: " + std::to_string(kind)).c_str());
}

// Whether rows [row, row + height) of pitch bytes lie within size bytes; an overflow does not.
bool rowsFit(size_t row, size_t height, size_t pitch, uint64_t size)
{
    size_t rows = 0;
    size_t end = 0;
    return !__builtin_add_overflow(row, height, &rows) && !__builtin_mul_overflow(rows, pitch, &end) && end <= size;
}

// Whether column + width stays within pitch; an overflow does not.
bool columnsFit(size_t column, size_t width, size_t pitch)
{
    size_t end = 0;
    return !__builtin_add_overflow(column, width, &end) && end <= pitch;
}

// Records a future after the work just issued on queue and hands it out wrapped with storage.
// A failed recording is returned unchanged. Without a future nothing would keep the blocks
// alive, so the issued work is waited for before they may go.
Result complete(ICudaCommandQueueProvider& queue, Storage&& storage, SharedPtr<ITaskFuture>& future)
{
    try {
        SharedPtr<CudaTaskFuture> recorded(new CudaTaskFuture(queue.getDeviceIndex()));
        const Result result = recorded->record(queue);
        if (!result.isSuccess()) {
            cudaStreamSynchronize(queue.getStream());
            return result;
        }
        future = makeProxyStorageCudaTaskFuture(std::move(recorded), std::move(storage));
        return Result::success();
    } catch (...) {
        cudaStreamSynchronize(queue.getStream());
        throw;
    }
}

Storage keepAlive(SharedPtr<const IMemoryBlock>&& source, SharedPtr<IMemoryBlock>&& target)
{
    Storage storage;
    storage.reserve(2);
    storage.emplace_back(new ConstBlockHolder(std::move(source)));
    storage.push_back(std::move(target));
    return storage;
}

} // namespace

Result CudaComputeDevice::enqueueMemoryTransfer(ICommandQueueProvider& queue, SharedPtr<const IMemoryBlock> source,
                                                SharedPtr<IMemoryBlock> target, SharedPtr<ITaskFuture>& future)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
        if (!cudaQueue) {
            return notACudaQueue();
        }
        if (!source || !target) {
            return refusal("Source and target blocks must not be null.");
        }
        if (target->getSize() < source->getSize()) {
            return refusal("Target block is too small: " + std::to_string(target->getSize()) + " < " +
                           std::to_string(source->getSize()));
        }
        if (!isCudaBlock(*source) && !isCudaBlock(*target)) {
            return noCudaBlock();
        }
        const cudaMemcpyKind kind = copyKind(*source, *target);
        const void* from = source->data();
        void* to = target->data();
        const size_t count = source->getSize();
        Storage storage = keepAlive(std::move(source), std::move(target));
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
        if (!isCudaBlock(*source) && !isCudaBlock(*target)) {
            return noCudaBlock();
        }
        if (widthBytes > sourcePitch || widthBytes > targetPitch) {
            return refusal("Pitch is too small: " + std::to_string(widthBytes) + " < " + std::to_string(sourcePitch) +
                           " or " + std::to_string(targetPitch));
        }
        // Every row must stay within its pitch, so that the row checks below cover each byte.
        for (const auto& [column, pitch] :
             {std::pair{sourceColumnBytes, sourcePitch}, {targetColumnBytes, targetPitch}}) {
            if (!columnsFit(column, widthBytes, pitch)) {
                return refusal("Column offset and width exceed the pitch: " + std::to_string(column) + " + " +
                               std::to_string(widthBytes) + " > " + std::to_string(pitch));
            }
        }
        if (!rowsFit(sourceRow, height, sourcePitch, source->getSize()) ||
            !rowsFit(targetRow, height, targetPitch, target->getSize())) {
            return refusal("Target or Source block is too small for pitch & height & offset");
        }
        const cudaMemcpyKind kind = copyKind(*source, *target);
        const char* from = static_cast<const char*>(source->data()) + sourceRow * sourcePitch + sourceColumnBytes;
        char* to = static_cast<char*>(target->data()) + targetRow * targetPitch + targetColumnBytes;
        Storage storage = keepAlive(std::move(source), std::move(target));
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
        if (!target || !isCudaBlock(*target)) {
            return refusal("Memory block is not on Cuda device");
        }
        void* to = target->data();
        const size_t count = target->getSize();
        Storage storage;
        storage.push_back(std::move(target));
        const cudaError_t issued = cudaMemsetAsync(to, value, count, cudaQueue->getStream());
        if (issued != cudaSuccess) {
            return Result(QuorImageSdk::ResultCodeUnknownError,
                          withCudaError("Error filling cuda memory: ", issued).c_str());
        }
        return complete(*cudaQueue, std::move(storage), future);
    });
}

} // namespace QuorImageSdkTransforms::Cuda
