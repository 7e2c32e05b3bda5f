/*
 * Owns a texture object together with the CUDA array or linear device memory it reads, and hands
 * out only the address of its handle set. The destructor, reached through destroy, releases each
 * handle that is set, the texture before the memory behind it.
 */
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"

#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"

namespace QuorImageSdkTransforms::Cuda {

TextureMemBlock::TextureMemBlock(uint64_t size, const TextureHandles& handles) noexcept
    : m_size(size)
    , m_handles(handles)
{
}

TextureMemBlock::~TextureMemBlock()
{
    // Zero and null mark handles that are not set, so a 1D block skips cudaFreeArray and a 2D or
    // 3D block skips cudaFree.
    if (m_handles.texture != 0) {
        checkCleanUpCall(cudaDestroyTextureObject(m_handles.texture), "Error destroying cuda texture object: ");
    }
    if (m_handles.array != nullptr) {
        checkCleanUpCall(cudaFreeArray(m_handles.array), "Error freeing cuda array: ");
    }
    if (m_handles.linear != nullptr) {
        checkCleanUpCall(cudaFree(m_handles.linear), "Error freeing Cuda memory: ");
    }
}

void TextureMemBlock::destroy()
{
    delete this;
}

const QuorImageSdk::Types::UUID& TextureMemBlock::getPlatformId() const
{
    return QuorImageSdk::Platform::cudaPlatformId();
}

uint64_t TextureMemBlock::getSize() const
{
    return m_size;
}

const void* TextureMemBlock::data() const
{
    return &m_handles;
}

void* TextureMemBlock::data()
{
    return &m_handles;
}

void* TextureMemBlock::getNativeHandle() const
{
    return const_cast<TextureHandles*>(&m_handles);
}

} // namespace QuorImageSdkTransforms::Cuda
