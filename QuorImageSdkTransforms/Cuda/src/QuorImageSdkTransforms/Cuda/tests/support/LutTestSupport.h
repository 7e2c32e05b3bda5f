// Fixture, tables and read-back helpers of the texture-memory and LUT tests.
#pragma once

#include "GpuQueueTest.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Cuda/ICudaCommandQueueProvider.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"
#include "gpu_test_support.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace TestSupport {

// The queue fixture, with the CUDA stream behind its queue and host tables in its pinned memory.
class LutDeviceTest : public GpuQueueTest {
protected:
    cudaStream_t stream() const
    {
        return QuorImageSdkTransforms::Cuda::asCudaCommandQueueProvider(m_queue.get())->getStream();
    }

    // Pinned host memory holding values.
    template <typename T>
    QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> hostTable(const std::vector<T>& values)
    {
        QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
        EXPECT_TRUE(m_hostMemory->allocate(values.size() * sizeof(T), block).isSuccess());
        if (!values.empty()) {
            std::memcpy(block->data(), values.data(), values.size() * sizeof(T));
        }
        return block;
    }
};

// Element i of a test table: distinct in every channel, exact in every element type.
template <typename T>
T tableValue(size_t i);
template <>
inline float tableValue<float>(size_t i)
{
    return 0.5f * static_cast<float>(i) - 3.0f;
}
template <>
inline float4 tableValue<float4>(size_t i)
{
    const auto f = static_cast<float>(i);
    return float4{f, f + 0.25f, -f, 2.0f * f};
}
template <>
inline short tableValue<short>(size_t i)
{
    return static_cast<short>(7 * static_cast<int>(i) - 300);
}

template <typename T>
std::vector<T> testTable(size_t count)
{
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = tableValue<T>(i);
    }
    return values;
}

// Byte-wise equality, which also serves vector types without an operator==.
template <typename T>
bool sameElements(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The first count elements of a texture block as the device holds them: its linear memory, or
// its array read as dims[1] rows (and dims[2] slices) of dims[0] elements.
template <typename T>
std::vector<T> readTexture(const QuorImageSdkTransforms::Cuda::TextureHandles& handles, const std::vector<size_t>& dims,
                           size_t count)
{
    std::vector<T> values(count);
    if (handles.linear) {
        EXPECT_CUDA_OK(cudaMemcpy(values.data(), handles.linear, count * sizeof(T), cudaMemcpyDeviceToHost));
    } else if (dims.size() == 2) {
        EXPECT_CUDA_OK(cudaMemcpy2DFromArray(values.data(), dims[0] * sizeof(T), handles.array, 0, 0,
                                             dims[0] * sizeof(T), dims[1], cudaMemcpyDeviceToHost));
    } else {
        cudaMemcpy3DParms parameters{};
        parameters.srcArray = handles.array;
        parameters.dstPtr = make_cudaPitchedPtr(values.data(), dims[0] * sizeof(T), dims[0], dims[1]);
        parameters.extent = make_cudaExtent(dims[0], dims[1], dims[2]);
        parameters.kind = cudaMemcpyDeviceToHost;
        EXPECT_CUDA_OK(cudaMemcpy3D(&parameters));
    }
    return values;
}

// The handles behind a texture block's data().
inline const QuorImageSdkTransforms::Cuda::TextureHandles&
textureHandlesOf(const QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock>& block)
{
    return *static_cast<const QuorImageSdkTransforms::Cuda::TextureHandles*>(
        static_cast<const QuorImageSdk::Platform::IMemoryBlock&>(*block).data());
}

// The elements of a table of dims (one for no dims).
inline size_t elementCount(const std::vector<size_t>& dims)
{
    size_t count = 1;
    for (const size_t dim : dims) {
        count *= dim;
    }
    return count;
}

#if defined(CUDACPU_STANDIN)
// What a texture gives at element (x, y, z) of a table of dims, read as kernels read it: texel
// centres of a 2D or 3D array, element indices of linear memory.
template <typename T>
T sampleAt(cudaTextureObject_t texture, const std::vector<size_t>& dims, size_t x, size_t y, size_t z)
{
    const auto centre = [](size_t i) { return static_cast<float>(i) + 0.5f; };
    switch (dims.size()) {
    case 3:
        return tex3D<T>(texture, centre(x), centre(y), centre(z));
    case 2:
        return tex2D<T>(texture, centre(x), centre(y));
    default:
        return tex1Dfetch<T>(texture, static_cast<int>(x));
    }
}
#endif

} // namespace TestSupport
