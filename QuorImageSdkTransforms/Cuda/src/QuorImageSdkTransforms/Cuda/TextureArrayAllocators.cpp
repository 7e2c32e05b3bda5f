/*
 * Makes look-up tables in CUDA texture memory. Linear device memory serves 1D tables and a CUDA
 * array serves 2D and 3D tables. Each has a point-sampling, edge-clamping texture object bound to
 * it, and the handles go into a TextureMemBlock that owns and later releases them. Each
 * allocateAligned body is a lambda given to guardInterfaceCall, whose Result is returned. Runtime
 * errors become Results and are cleared from the thread, and on each failing path the memory made
 * so far is released before the Result goes back.
 */
#include "QuorImageSdkTransforms/Cuda/TextureArrayAllocators.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"

#include <string>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IMemoryBlock;

namespace {

// The failure of a runtime call, reported as a Result. CUDA also keeps the error as the thread's
// last error; it is taken off the thread, so that a later launch check does not report it again.
Result textureFailure(const char* text, cudaError_t error)
{
    cudaGetLastError();
    return Result(QuorImageSdk::ResultCodeUnknownError, withCudaErrorString(text, error).c_str());
}

Result notImplemented()
{
    return Result(QuorImageSdk::ResultCodeUnknownError, "Not implemented");
}

Result invalidWidth(uint64_t width)
{
    return Result(QuorImageSdk::ResultCodeInvalidArgument, ("Invalid texture width: " + std::to_string(width)).c_str());
}

// Point sampling of the values as stored, at unnormalised coordinates clamped to the edge in the
// first dimensions dimensions.
cudaTextureDesc textureDescription(int dimensions)
{
    cudaTextureDesc description{};
    // Only the first dimensions address modes are set; the others keep the zero of the value
    // initialisation above.
    for (int d = 0; d < dimensions; ++d) {
        description.addressMode[d] = cudaAddressModeClamp;
    }
    description.filterMode = cudaFilterModePoint;
    description.readMode = cudaReadModeElementType;
    // Unnormalised coordinates: a kernel reads element i at coordinate i, not at i / width.
    description.normalizedCoords = 0;
    return description;
}

cudaResourceDesc arrayResource(cudaArray_t array)
{
    // Value-initialised so the members of the resource union that are not set start as zero.
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = array;
    return resource;
}

// Hands the handles to a new block; should that fail, they are released before the failure
// goes on.
void storeBlock(uint64_t size, const TextureHandles& handles, SharedPtr<IMemoryBlock>& block)
{
    TextureMemBlock* created = nullptr;
    // The TextureMemBlock constructor is noexcept, so only the allocation by new can throw here;
    // until the block exists the handles have no owner, hence the release in the catch.
    try {
        created = new TextureMemBlock(size, handles);
    } catch (...) {
        // Released in the same order as the block's destructor: the texture object first, then the
        // memory it reads.
        checkCleanUpCall(cudaDestroyTextureObject(handles.texture), "Error destroying cuda texture object: ");
        checkCleanUpCall(cudaFreeArray(handles.array), "Error freeing cuda array: ");
        checkCleanUpCall(cudaFree(handles.linear), "Error freeing Cuda memory: ");
        throw;
    }
    // From here the block owns the handles, and its destruction releases them.
    block = SharedPtr<IMemoryBlock>(created);
}

// Creates the texture object over an array just made and hands both out as a block; the array
// is freed when no texture object can be made for it.
Result storeArrayBlock(uint64_t size, cudaArray_t array, int dimensions, const char* textureFailureText,
                       SharedPtr<IMemoryBlock>& block)
{
    const cudaResourceDesc resource = arrayResource(array);
    const cudaTextureDesc description = textureDescription(dimensions);
    cudaTextureObject_t texture = 0;
    const cudaError_t created = cudaCreateTextureObject(&texture, &resource, &description, nullptr);
    if (created != cudaSuccess) {
        // The texture could not be made, so the array has no owner yet and is freed here; an error
        // from this free is not reported over the creation error.
        cudaFreeArray(array);
        return textureFailure(textureFailureText, created);
    }
    // An array handle set: linear stays null, so the block's destructor skips cudaFree.
    storeBlock(size, TextureHandles{array, nullptr, texture}, block);
    return Result::success();
}

} // namespace

template <typename T>
void TextureArrayAllocator<T>::destroy()
{
    // The destructor is protected, so an allocator is deleted only through this interface call.
    delete this;
}

template <typename T>
const QuorImageSdk::Types::UUID& TextureArrayAllocator<T>::getPlatformId() const
{
    return QuorImageSdk::Platform::cudaPlatformId();
}

template <typename T>
Result TextureArrayAllocator<T>::allocate(uint64_t, SharedPtr<IMemoryBlock>&)
{
    return notImplemented();
}

template <typename T>
Result TextureArrayAllocator<T>::allocatePitched(uint64_t, uint64_t, uint64_t&, SharedPtr<IMemoryBlock>&)
{
    return notImplemented();
}

template <typename T>
Result TextureArrayAllocator<T>::allocatePitched(uint64_t, uint64_t, uint64_t&, uint64_t&, SharedPtr<IMemoryBlock>&)
{
    return notImplemented();
}

template <typename T>
Result TextureArrayAllocator<T>::free()
{
    return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeUnknownError, "Internal error, free's not to be called!");
}

template <typename T>
Result TextureArrayAllocator<T>::clearCache()
{
    // Nothing is cached: each block holds its own memory and frees it on its own destruction.
    return Result::success();
}

template <typename T>
Result Array1dAllocator<T>::allocateAligned(uint64_t size, uint64_t, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        void* linear = nullptr;
        const cudaError_t allocated = cudaMalloc(&linear, size);
        if (allocated != cudaSuccess) {
            return textureFailure("Error on cudaMalloc for LUT: ", allocated);
        }
        cudaResourceDesc resource{};
        resource.resType = cudaResourceTypeLinear;
        resource.res.linear.devPtr = linear;
        // The channel format tells the texture how to read one element of T; for float4 that is
        // four 32-bit floats.
        resource.res.linear.desc = cudaCreateChannelDesc<T>();
        // The texture spans all size bytes; for example, a 1024-byte float table gives 256
        // readable elements.
        resource.res.linear.sizeInBytes = size;
        const cudaTextureDesc description = textureDescription(1);
        cudaTextureObject_t texture = 0;
        const cudaError_t created = cudaCreateTextureObject(&texture, &resource, &description, nullptr);
        if (created != cudaSuccess) {
            // Frees the linear memory the failed texture would have read, so nothing stays
            // allocated.
            cudaFree(linear);
            return textureFailure("Error on cudaCreateTextureObject 1D: ", created);
        }
        storeBlock(size, TextureHandles{nullptr, linear, texture}, block);
        return Result::success();
    });
}

template <typename T>
Result Array2dAllocator<T>::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        const uint64_t width = alignment;
        uint64_t rowBytes = 0;
        // A width of 0 would make rowBytes 0 and the division below divide by zero; an overflowing
        // product would give a wrong row count.
        if (width == 0 || __builtin_mul_overflow(width, sizeof(T), &rowBytes)) {
            return invalidWidth(width);
        }
        const cudaChannelFormatDesc format = cudaCreateChannelDesc<T>();
        cudaArray_t array = nullptr;
        // Rows = size / rowBytes, rounded down. For example, float (4 bytes) with width 256 and
        // size 8192 gives rowBytes 1024 and 8 rows; size 8000 gives 7 rows while the block still
        // reports 8000.
        const cudaError_t allocated = cudaMallocArray(&array, &format, width, size / rowBytes, 0);
        if (allocated != cudaSuccess) {
            return textureFailure("Error on cudaMallocArray: ", allocated);
        }
        // From here storeArrayBlock owns the array: it frees it on failure or hands it to the
        // block.
        return storeArrayBlock(size, array, 2, "Error on cudaCreateTextureObject 2D: ", block);
    });
}

template <typename T>
Result Array3dAllocator<T>::allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // The width is the only argument tested here; height and depth were fixed at construction.
        if (alignment == 0) {
            return invalidWidth(alignment);
        }
        const cudaChannelFormatDesc format = cudaCreateChannelDesc<T>();
        cudaArray_t array = nullptr;
        const cudaError_t allocated =
            cudaMalloc3DArray(&array, &format, make_cudaExtent(alignment, m_height, m_depth), 0);
        if (allocated != cudaSuccess) {
            return textureFailure("Error on cudaMallocArray: ", allocated);
        }
        return storeArrayBlock(size, array, 3, "Error on cudaCreateTextureObject 3D: ", block);
    });
}

// The explicit instantiations for the element types the header declares extern, so other files
// link against these.
template class TextureArrayAllocator<float>;
template class TextureArrayAllocator<float4>;
template class TextureArrayAllocator<short>;
template class Array1dAllocator<float>;
template class Array1dAllocator<float4>;
template class Array1dAllocator<short>;
template class Array2dAllocator<float>;
template class Array2dAllocator<float4>;
template class Array2dAllocator<short>;
template class Array3dAllocator<float>;
template class Array3dAllocator<float4>;
template class Array3dAllocator<short>;

} // namespace QuorImageSdkTransforms::Cuda
