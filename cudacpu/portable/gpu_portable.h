// The spots where kernel code differs between nvcc and the CPU stand-in, behind one interface:
//   QIS_SHARED(type, name, bounds)  a static __shared__ variable;
//   qis::gpu::dynamicShared<T>()    the block's dynamic shared memory (sized by the launch);
//   qis::gpu::launch<kernel>(...)   a launch through cudaLaunchKernel with typed arguments.
// Include it from .cu files in place of <cuda_runtime.h>; it builds under both backends.
#pragma once

#include <cuda_runtime.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// QIS_SHARED(float, tile, [32][33]) declares `__shared__ float tile[32][33]`; the array bounds, if
// any, come last. Under the stand-in, the variable lives in the running block's shared memory, in
// the layout of the kernel that declares it, which a launch counts against the per-block limit and
// reserves with the rest of its blocks' memory; `name` is bound to it. Declare it in a kernel's
// body (not at namespace scope, where it does not compile, nor in a __device__ function or a
// lambda: pass it on from the kernel) and launch that kernel through qis::gpu::launch: see
// cudacpu/detail/static_shared.h. A plain __shared__ also compiles under the stand-in, but as a
// thread-local variable (cudacpu/device_functions.h): the project's kernels use QIS_SHARED.
#if defined(CUDACPU_STANDIN)
#define QIS_SHARED(type, name, ...)                                                                                    \
    struct name##SharedDeclaration {                                                                                   \
        static constexpr const char* localName() { return #name "SharedDeclaration"; }                                 \
    };                                                                                                                 \
    std::type_identity_t<type __VA_ARGS__>& name =                                                                     \
        ::cudacpu::detail::staticShared<name##SharedDeclaration, type __VA_ARGS__>([&] {})
#else
#define QIS_SHARED(type, name, ...) __shared__ type name __VA_ARGS__
#endif

namespace qis::gpu {

#if defined(CUDACPU_STANDIN)
template <class T>
__device__ __forceinline__ T* dynamicShared()
{
    return reinterpret_cast<T*>(::cudacpu::detail::exec().dynamicShared);
}
#else
template <class T>
__device__ __forceinline__ T* dynamicShared()
{
    extern __shared__ __align__(16) unsigned char qisDynamicShared[];
    return reinterpret_cast<T*>(qisDynamicShared);
}
#endif

namespace detail {
template <auto Kernel, class... P, class Tuple, std::size_t... I>
cudaError_t launchWith(void (*kernel)(P...), dim3 grid, dim3 block, std::size_t sharedBytes, cudaStream_t stream,
                       Tuple& values, std::index_sequence<I...>)
{
    void* args[sizeof...(P) + 1] = {static_cast<void*>(&std::get<I>(values))...};
#if defined(CUDACPU_STANDIN)
    return ::cudacpu::detail::launchCompiledIn<Kernel>(kernel, grid, block, args, sharedBytes, stream);
#else
    return cudaLaunchKernel(kernel, grid, block, args, sharedBytes, stream);
#endif
}

template <auto Kernel, class... P, class... A>
cudaError_t launchKernel(void (*kernel)(P...), dim3 grid, dim3 block, std::size_t sharedBytes, cudaStream_t stream,
                         A&&... args)
{
    static_assert(sizeof...(P) == sizeof...(A), "the kernel takes a different number of arguments");
    std::tuple<std::decay_t<P>...> values(static_cast<std::decay_t<P>>(std::forward<A>(args))...);
    return launchWith<Kernel>(kernel, grid, block, sharedBytes, stream, values, std::index_sequence_for<P...>{});
}
} // namespace detail

// Launches `Kernel` over `grid` x `block` with `sharedBytes` of dynamic shared memory on `stream`;
// each argument is converted to the kernel's parameter type first. The kernel is a template
// argument so that the CPU stand-in can compile it into the loop over a block's threads.
template <auto Kernel, class... A>
cudaError_t launch(dim3 grid, dim3 block, std::size_t sharedBytes, cudaStream_t stream, A&&... args)
{
    return detail::launchKernel<Kernel>(Kernel, grid, block, sharedBytes, stream, std::forward<A>(args)...);
}

} // namespace qis::gpu
