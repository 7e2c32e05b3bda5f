/*
 * Uploads a host table into CUDA texture memory on the LUT's device. upload checks the queue, the
 * source's platform and the table's byte count, then makes the device current and hands the table
 * to one of the Impl's three copy paths, chosen by the number of dims. Each path takes a block
 * from the cache under a key of shape, element type and extents. It then issues an asynchronous
 * host-to-device copy on the queue's stream into that block's texture handles.
 */
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"

#include "QuorImageSdk/Platform/MemoryBlockCache.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/TextureArrayAllocators.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"

#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::ResultCodeInvalidArgument;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::AllocatorKey;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

// Tells the element types apart in the cache's keys.
template <typename T>
constexpr uint64_t kElementType = 0;
// Any other T maps to 0, and the three specialisations match the three instantiated element types,
// so a float table and a short table of the same extents never share a key.
template <>
constexpr uint64_t kElementType<float> = 1;
template <>
constexpr uint64_t kElementType<float4> = 2;
template <>
constexpr uint64_t kElementType<short> = 3;

// The number of texture dimensions a table gets: 3 and 2 dims as they are, any other count 1.
enum class Shape : uint64_t { Linear = 1, Array2d = 2, Array3d = 3 };

// For example, dims {33, 33, 33} give Array3d and {4, 4} give Array2d, while {1024}, four dims or
// an empty vector all give Linear.
Shape shapeOf(const std::vector<size_t>& dims)
{
    switch (dims.size()) {
    case 3:
        return Shape::Array3d;
    case 2:
        return Shape::Array2d;
    default:
        return Shape::Linear;
    }
}

Result refusal(const std::string& message)
{
    return Result(ResultCodeInvalidArgument, message.c_str());
}

// The failure of a copy, reported as a Result. CUDA also keeps the error as the thread's last
// error; it is taken off the thread, so that a later launch check does not report it again.
Result copyFailure(const char* text, cudaError_t error)
{
    cudaGetLastError();
    return Result(QuorImageSdk::ResultCodeUnknownError, withCudaErrorString(text, error).c_str());
}

// The bytes of the table that dims describe, when every dim is positive and the source holds
// them; otherwise the refusal. A copy never reads past the source and no row size is 0.
Result checkTableBytes(const std::vector<size_t>& dims, size_t elementSize, uint64_t sourceSize, uint64_t& tableBytes)
{
    // Example: float4 (16 bytes) with dims {33, 33, 33} gives 16 * 33 * 33 * 33 = 574992 bytes.
    uint64_t bytes = elementSize;
    for (const size_t dim : dims) {
        if (dim == 0) {
            return refusal("LUT dims must not be 0");
        }
        // The builtin stores the wrapped product and returns true on overflow; the early return
        // keeps that value out of tableBytes.
        if (__builtin_mul_overflow(bytes, dim, &bytes)) {
            return refusal("LUT dims are too large");
        }
    }
    if (sourceSize < bytes) {
        return refusal("Source block is too small for the LUT dims: " + std::to_string(sourceSize) + " < " +
                       std::to_string(bytes));
    }
    // tableBytes is written only here, so after a refusal the caller's 0 stands.
    tableBytes = bytes;
    return Result::success();
}

const TextureHandles& handlesOf(const IMemoryBlock& block)
{
    return *static_cast<const TextureHandles*>(block.data());
}

} // namespace

template <typename T>
struct CudaTextureLutDevice<T>::Impl {
    Impl(int index, size_t cacheSize)
        : deviceIndex(index)
        , cache(cacheSize)
    {
    }

    // A block from the cache for the table's shape, or the failure of the allocator.
    Result allocate(QuorImageSdk::Platform::IMemoryAllocator& allocator, uint64_t size, uint64_t width,
                    const AllocatorKey& key, SharedPtr<IMemoryBlock>& block)
    {
        return cache.allocateAligned(allocator, size, width, block, key);
    }

    // The linear path does not use dims or the checked table size: it allocates and copies the
    // source block's whole size, and its key counts elements, so a 4096-byte float source keys as
    // {1024, 1, 1}.
    Result copyLinear(const IMemoryBlock& source, cudaStream_t stream, SharedPtr<IMemoryBlock>& block)
    {
        const uint64_t size = source.getSize();
        Array1dAllocator<T> allocator;
        const AllocatorKey key{static_cast<uint64_t>(Shape::Linear), kElementType<T>, {size / sizeof(T), 1, 1}};
        if (Result allocated = allocate(allocator, size, size, key, block); !allocated.isSuccess()) {
            return allocated;
        }
        const cudaError_t copied =
            cudaMemcpyAsync(handlesOf(*block).linear, source.data(), size, cudaMemcpyHostToDevice, stream);
        return copied == cudaSuccess ? Result::success() : copyFailure("Error on cudaMemcpyAsync: ", copied);
    }

    Result copy2d(const IMemoryBlock& source, const std::vector<size_t>& dims, uint64_t tableBytes, cudaStream_t stream,
                  SharedPtr<IMemoryBlock>& block)
    {
        Array2dAllocator<T> allocator;
        const AllocatorKey key{static_cast<uint64_t>(Shape::Array2d), kElementType<T>, {dims[0], dims[1], 1}};
        if (Result allocated = allocate(allocator, tableBytes, dims[0], key, block); !allocated.isSuccess()) {
            return allocated;
        }
        // The host source is tightly packed: its pitch and the copied width are both one row of
        // dims[0] elements (4 floats = 16 bytes for a {4, 4} table), copied dims[1] times.
        const size_t rowBytes = dims[0] * sizeof(T);
        const cudaError_t copied = cudaMemcpy2DToArrayAsync(handlesOf(*block).array, 0, 0, source.data(), rowBytes,
                                                            rowBytes, dims[1], cudaMemcpyHostToDevice, stream);
        return copied == cudaSuccess ? Result::success() : copyFailure("Error on cudaMemcpy2DToArrayAsync: ", copied);
    }

    Result copy3d(const IMemoryBlock& source, const std::vector<size_t>& dims, uint64_t tableBytes, cudaStream_t stream,
                  SharedPtr<IMemoryBlock>& block)
    {
        Array3dAllocator<T> allocator(dims[1], dims[2]);
        const AllocatorKey key{static_cast<uint64_t>(Shape::Array3d), kElementType<T>, {dims[0], dims[1], dims[2]}};
        if (Result allocated = allocate(allocator, tableBytes, dims[0], key, block); !allocated.isSuccess()) {
            return allocated;
        }
        cudaMemcpy3DParms parameters{};
        // The runtime only reads the source of a host-to-device copy.
        parameters.srcPtr =
            make_cudaPitchedPtr(const_cast<void*>(source.data()), dims[0] * sizeof(T), dims[0], dims[1]);
        parameters.dstArray = handlesOf(*block).array;
        // For a copy into a CUDA array the extent's width is in elements, not bytes, so it is
        // dims[0] rather than the pitch.
        parameters.extent = make_cudaExtent(dims[0], dims[1], dims[2]);
        parameters.kind = cudaMemcpyHostToDevice;
        const cudaError_t copied = cudaMemcpy3DAsync(&parameters, stream);
        return copied == cudaSuccess ? Result::success() : copyFailure("Error on cudaMemcpy3DAsync: ", copied);
    }

    int deviceIndex;
    QuorImageSdk::Platform::MemoryBlockCache cache;
};

template <typename T>
CudaTextureLutDevice<T>::CudaTextureLutDevice(int deviceIndex, size_t cacheSize)
    : m_impl(std::make_unique<Impl>(deviceIndex, cacheSize))
{
}

template <typename T>
CudaTextureLutDevice<T>::~CudaTextureLutDevice() = default;

template <typename T>
int CudaTextureLutDevice<T>::getDeviceIndex() const noexcept
{
    return m_impl->deviceIndex;
}

template <typename T>
Result CudaTextureLutDevice<T>::upload(QuorImageSdk::Platform::ICommandQueueProvider& queue,
                                       SharedPtr<IMemoryBlock> source, SharedPtr<IMemoryBlock>& destination,
                                       const std::vector<size_t>& dims,
                                       std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // Every check comes before the stream is read or the device is switched, so a refusal
        // makes no CUDA call.
        ICudaCommandQueueProvider* cudaQueue = asCudaCommandQueueProvider(&queue);
        if (!cudaQueue) {
            return refusal("Command queue is not ICudaCommandQueueProvider.");
        }
        // A null source gets the same message as a source on another platform.
        if (!source || !(source->getPlatformId() == QuorImageSdk::Platform::cpuPlatformId())) {
            return refusal("source block must reside on CPU");
        }
        uint64_t tableBytes = 0;
        if (Result checked = checkTableBytes(dims, sizeof(T), source->getSize(), tableBytes); !checked.isSuccess()) {
            return checked;
        }
        const cudaStream_t stream = cudaQueue->getStream();
        // The guard lives to the end of the lambda, so the allocation and the copy both run with
        // the LUT's device current.
        const CudaDeviceGuard guard(m_impl->deviceIndex);
        // Each path fills this local block, and destination takes it only after success; that is
        // how a failure leaves destination as it was.
        SharedPtr<IMemoryBlock> block;
        Result copied;
        switch (shapeOf(dims)) {
        case Shape::Array3d:
            copied = m_impl->copy3d(*source, dims, tableBytes, stream, block);
            break;
        case Shape::Array2d:
            copied = m_impl->copy2d(*source, dims, tableBytes, stream, block);
            break;
        case Shape::Linear:
            copied = m_impl->copyLinear(*source, stream, block);
            break;
        }
        if (copied.isSuccess()) {
            destination = std::move(block);
        }
        return copied;
    });
}

// These explicit instantiations pair with the extern declarations in the header, so the member
// definitions are compiled only here, for these three types.
template class CudaTextureLutDevice<float>;
template class CudaTextureLutDevice<float4>;
template class CudaTextureLutDevice<short>;

} // namespace QuorImageSdkTransforms::Cuda
