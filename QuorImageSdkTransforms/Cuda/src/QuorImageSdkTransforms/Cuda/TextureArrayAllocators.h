#pragma once

#include "QuorImageSdk/Platform/IMemoryAllocator.h"

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda {

// What the three texture allocators share: only allocateAligned makes blocks; the plain and
// pitched forms fail with ResultCodeUnknownError "Not implemented", free with
// ResultCodeUnknownError "Internal error, free's not to be called!", and clearCache succeeds
// without effect. None of them selects a CUDA device: the caller makes the right one current.
// Element types: float, float4 and short.
template <typename T>
class TextureArrayAllocator : public QuorImageSdk::Platform::IMemoryAllocator {
public:
    void destroy() override;
    // The CUDA platform.
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    QuorImageSdk::Result allocate(uint64_t size,
                                  QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
    QuorImageSdk::Result free() override;
    QuorImageSdk::Result clearCache() override;

protected:
    TextureArrayAllocator() = default;
    TextureArrayAllocator(const TextureArrayAllocator&) = default;
    TextureArrayAllocator& operator=(const TextureArrayAllocator&) = default;
    virtual ~TextureArrayAllocator() = default;
};

// size bytes of linear device memory read through a 1D texture; the alignment is ignored.
// ResultCodeUnknownError "Error on cudaMalloc for LUT: <error string>" or "Error on cudaCreateTextureObject 1D:
// <error string>", with nothing left allocated.
template <typename T>
class Array1dAllocator final : public TextureArrayAllocator<T> {
public:
    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
};

// A 2D array of alignment elements per row and size / (alignment x sizeof(T)) rows (the integer
// quotient); the block reports size. ResultCodeInvalidArgument for a width of 0 (or one whose row bytes do not fit
// in 64 bits); ResultCodeUnknownError "Error on cudaMallocArray: <error string>" or "Error on
// cudaCreateTextureObject 2D: <error string>", with nothing left allocated.
template <typename T>
class Array2dAllocator final : public TextureArrayAllocator<T> {
public:
    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;
};

// A 3D array of alignment x height x depth elements; the block reports size. ResultCodeInvalidArgument for a
// width of 0; ResultCodeUnknownError "Error on cudaMallocArray: <error string>" or "Error on
// cudaCreateTextureObject 3D: <error string>", with nothing left allocated.
template <typename T>
class Array3dAllocator final : public TextureArrayAllocator<T> {
public:
    Array3dAllocator(size_t height, size_t depth) noexcept
        : m_height(height)
        , m_depth(depth)
    {
    }

    QuorImageSdk::Result allocateAligned(uint64_t size, uint64_t alignment,
                                         QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block) override;

private:
    size_t m_height;
    size_t m_depth;
};

extern template class TextureArrayAllocator<float>;
extern template class TextureArrayAllocator<float4>;
extern template class TextureArrayAllocator<short>;
extern template class Array1dAllocator<float>;
extern template class Array1dAllocator<float4>;
extern template class Array1dAllocator<short>;
extern template class Array2dAllocator<float>;
extern template class Array2dAllocator<float4>;
extern template class Array2dAllocator<short>;
extern template class Array3dAllocator<float>;
extern template class Array3dAllocator<float4>;
extern template class Array3dAllocator<short>;

} // namespace QuorImageSdkTransforms::Cuda
