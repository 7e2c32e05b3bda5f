// Host functions of the runtime API, run on the CPU.
//
// A forked child, as under the CUDA runtime: a child of a process that made a context (from the
// first call that needs a device and got past its checks on) gets cudaErrorInitializationError from
// every runtime call, the device queries included, and neither its calls nor its exit wait for
// anything of the parent's; cudaGetErrorName, cudaGetErrorString and cudaCreateChannelDesc still
// answer, and cudaGetLastError and cudaPeekAtLastError give the errors the child's own calls
// recorded. A child of a process that made none (device queries alone make none), and a program a
// child execs, use the stand-in afresh.
#pragma once

#include <cstddef>

#include "cudacpu/runtime_types.h"

namespace cudacpu {
// Row pitch alignment of cudaMallocPitch, in bytes: every pitch is a multiple of it.
inline constexpr std::size_t kPitchAlignment = 512;
// Alignment of every device allocation, in bytes: the texture alignment, so that any allocation
// can back a texture over linear memory.
inline constexpr std::size_t kAllocationAlignment = 512;
} // namespace cudacpu

// Devices and errors.
cudaError_t cudaGetDeviceCount(int* count);
cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device);
cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attr, int device);
cudaError_t cudaGetDevice(int* device);
cudaError_t cudaSetDevice(int device);
cudaError_t cudaDeviceSynchronize();
cudaError_t cudaGetLastError();
cudaError_t cudaPeekAtLastError();
const char* cudaGetErrorName(cudaError_t error);
const char* cudaGetErrorString(cudaError_t error);

// Streams and events.
cudaError_t cudaStreamCreate(cudaStream_t* stream);
cudaError_t cudaStreamCreateWithFlags(cudaStream_t* stream, unsigned int flags);
cudaError_t cudaStreamDestroy(cudaStream_t stream);
cudaError_t cudaStreamSynchronize(cudaStream_t stream);
cudaError_t cudaStreamQuery(cudaStream_t stream);
cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t event, unsigned int flags = 0);
cudaError_t cudaEventCreate(cudaEvent_t* event);
cudaError_t cudaEventCreateWithFlags(cudaEvent_t* event, unsigned int flags);
cudaError_t cudaEventDestroy(cudaEvent_t event);
cudaError_t cudaEventRecord(cudaEvent_t event, cudaStream_t stream = 0);
cudaError_t cudaEventQuery(cudaEvent_t event);
cudaError_t cudaEventSynchronize(cudaEvent_t event);
cudaError_t cudaEventElapsedTime(float* ms, cudaEvent_t start, cudaEvent_t end);

// Memory.
cudaError_t cudaMalloc(void** devPtr, size_t size);
cudaError_t cudaMallocPitch(void** devPtr, size_t* pitch, size_t width, size_t height);
cudaError_t cudaFree(void* devPtr);
cudaError_t cudaHostAlloc(void** ptr, size_t size, unsigned int flags);
cudaError_t cudaMallocHost(void** ptr, size_t size);
cudaError_t cudaFreeHost(void* ptr);
cudaError_t cudaHostGetFlags(unsigned int* flags, void* host);
cudaError_t cudaHostGetDevicePointer(void** devPtr, void* host, unsigned int flags);
cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, size_t width, size_t height = 0,
                            unsigned int flags = 0);
cudaError_t cudaMalloc3DArray(cudaArray_t* array, const cudaChannelFormatDesc* desc, cudaExtent extent,
                              unsigned int flags = 0);
cudaError_t cudaFreeArray(cudaArray_t array);
cudaError_t cudaArrayGetInfo(cudaChannelFormatDesc* desc, cudaExtent* extent, unsigned int* flags, cudaArray_t array);
cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind f);

cudaError_t cudaMemcpy(void* dst, const void* src, size_t count, cudaMemcpyKind kind);
cudaError_t cudaMemcpyAsync(void* dst, const void* src, size_t count, cudaMemcpyKind kind, cudaStream_t stream = 0);
cudaError_t cudaMemcpy2D(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                         cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DAsync(void* dst, size_t dpitch, const void* src, size_t spitch, size_t width, size_t height,
                              cudaMemcpyKind kind, cudaStream_t stream = 0);
cudaError_t cudaMemcpy2DToArray(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                size_t width, size_t height, cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t dst, size_t wOffset, size_t hOffset, const void* src, size_t spitch,
                                     size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream = 0);
cudaError_t cudaMemcpy2DFromArray(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset, size_t hOffset,
                                  size_t width, size_t height, cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DFromArrayAsync(void* dst, size_t dpitch, cudaArray_const_t src, size_t wOffset, size_t hOffset,
                                       size_t width, size_t height, cudaMemcpyKind kind, cudaStream_t stream = 0);
cudaError_t cudaMemcpy3D(const cudaMemcpy3DParms* p);
cudaError_t cudaMemcpy3DAsync(const cudaMemcpy3DParms* p, cudaStream_t stream = 0);
cudaError_t cudaMemset(void* devPtr, int value, size_t count);
cudaError_t cudaMemsetAsync(void* devPtr, int value, size_t count, cudaStream_t stream = 0);
cudaError_t cudaMemset2DAsync(void* devPtr, size_t pitch, int value, size_t width, size_t height,
                              cudaStream_t stream = 0);

// Texture objects.
cudaError_t cudaCreateTextureObject(cudaTextureObject_t* tex, const cudaResourceDesc* res,
                                    const cudaTextureDesc* texDesc, const cudaResourceViewDesc* view);
cudaError_t cudaDestroyTextureObject(cudaTextureObject_t tex);

// Kernels. The typed forms (kernels passed as themselves, not as void*) are in cudacpu/launch.h.
// A launch calls its kernel on the CPU through the kernel's parameter types, which an address alone
// does not carry: the launch of a kernel given as `const void*` does not compile, where it could
// otherwise only fail. Pass the kernel itself.
cudaError_t cudaLaunchKernel(const void* func, dim3 grid, dim3 block, void** args, size_t sharedMem = 0,
                             cudaStream_t stream = 0) = delete;
cudaError_t cudaFuncSetAttribute(const void* func, cudaFuncAttribute attr, int value);
cudaError_t cudaFuncGetAttributes(cudaFuncAttributes* attr, const void* func);

// Typed conveniences, as the runtime header offers them.
template <class T>
inline cudaError_t cudaMalloc(T** devPtr, size_t size)
{
    return cudaMalloc(reinterpret_cast<void**>(devPtr), size);
}
template <class T>
inline cudaError_t cudaMallocPitch(T** devPtr, size_t* pitch, size_t width, size_t height)
{
    return cudaMallocPitch(reinterpret_cast<void**>(devPtr), pitch, width, height);
}
template <class T>
inline cudaError_t cudaHostAlloc(T** ptr, size_t size, unsigned int flags)
{
    return cudaHostAlloc(reinterpret_cast<void**>(ptr), size, flags);
}
template <class T>
inline cudaError_t cudaMallocHost(T** ptr, size_t size)
{
    return cudaMallocHost(reinterpret_cast<void**>(ptr), size);
}
template <class T>
inline cudaError_t cudaHostGetDevicePointer(T** devPtr, void* host, unsigned int flags)
{
    return cudaHostGetDevicePointer(reinterpret_cast<void**>(devPtr), host, flags);
}

namespace cudacpu::detail {
template <class T>
struct ChannelOf;
template <class C, int N>
struct ChannelShape {
    static cudaChannelFormatDesc desc()
    {
        constexpr int bits = static_cast<int>(sizeof(C) * 8);
        constexpr cudaChannelFormatKind kind = static_cast<C>(0.5) != 0 ? cudaChannelFormatKindFloat
                                               : static_cast<C>(-1) < 0 ? cudaChannelFormatKindSigned
                                                                        : cudaChannelFormatKindUnsigned;
        return cudaChannelFormatDesc{bits, N > 1 ? bits : 0, N > 2 ? bits : 0, N > 3 ? bits : 0, kind};
    }
};
#define CUDACPU_CHANNEL(T, C, N)                                                                                       \
    template <>                                                                                                        \
    struct ChannelOf<T> : ChannelShape<C, N> {                                                                         \
    };
#define CUDACPU_CHANNEL_FAMILY(scalar, prefix)                                                                         \
    CUDACPU_CHANNEL(scalar, scalar, 1)                                                                                 \
    CUDACPU_CHANNEL(prefix##1, scalar, 1)                                                                              \
    CUDACPU_CHANNEL(prefix##2, scalar, 2)                                                                              \
    CUDACPU_CHANNEL(prefix##4, scalar, 4)
CUDACPU_CHANNEL_FAMILY(signed char, char)
CUDACPU_CHANNEL_FAMILY(unsigned char, uchar)
CUDACPU_CHANNEL_FAMILY(short, short)
CUDACPU_CHANNEL_FAMILY(unsigned short, ushort)
CUDACPU_CHANNEL_FAMILY(int, int)
CUDACPU_CHANNEL_FAMILY(unsigned int, uint)
CUDACPU_CHANNEL_FAMILY(float, float)
CUDACPU_CHANNEL(char, signed char, 1)
#undef CUDACPU_CHANNEL_FAMILY
#undef CUDACPU_CHANNEL
} // namespace cudacpu::detail

template <class T>
inline cudaChannelFormatDesc cudaCreateChannelDesc()
{
    return cudacpu::detail::ChannelOf<T>::desc();
}
