#pragma once

#include "QuorImageSdk/Platform/IMemoryBlock.h"

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda {

// What a texture block's data() points at (host memory): kernels are given `texture`; `array`
// holds 2D and 3D tables, `linear` 1D tables, and the other of the two is null.
struct TextureHandles {
    cudaArray_t array = nullptr;
    void* linear = nullptr;
    cudaTextureObject_t texture = 0;
};

// A look-up table in texture memory: a CUDA array or a range of linear device memory with the
// texture object bound to it. The block owns all three; its destruction destroys the texture
// object first and the memory behind it second, ignoring errors. It does not refer to the
// allocator that made it.
class TextureMemBlock final : public QuorImageSdk::Platform::IMemoryBlock {
public:
    // Takes over the handles; size is the byte size that was asked for.
    TextureMemBlock(uint64_t size, const TextureHandles& handles) noexcept;

    TextureMemBlock(const TextureMemBlock&) = delete;
    TextureMemBlock& operator=(const TextureMemBlock&) = delete;

    void destroy() override;
    // The CUDA platform.
    const QuorImageSdk::Types::UUID& getPlatformId() const override;
    uint64_t getSize() const override;
    // The three forms all give the address of the block's TextureHandles.
    const void* data() const override;
    void* data() override;
    void* getNativeHandle() const override;

private:
    ~TextureMemBlock();

    uint64_t m_size;
    TextureHandles m_handles;
};

} // namespace QuorImageSdkTransforms::Cuda
