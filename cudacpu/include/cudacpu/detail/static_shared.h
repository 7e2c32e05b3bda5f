// The static shared variables that kernels declare with QIS_SHARED (gpu_portable.h). Each kernel
// has its own layout: the declarations in its body, placed in order while the module's static
// objects are initialised. A launch through qis::gpu::launch<kernel> names its kernel at compile
// time, which ties the kernel's address to its layout, so that the launch knows before its blocks
// run how much static shared memory each of them takes, checks it against the per-block limit and
// reserves it with the rest of a block's memory.
//
// A declaration and its kernel are matched by the kernel's mangled name: a declaration's local
// class is mangled with the name of the function around it, and a kernel passed as a template
// argument with its own. Each is taken inside a one-argument template of the global namespace, so
// that the name's compressed parts count from the same place in both and read the same.
//
// The rule that follows: a QIS_SHARED belongs to the kernel whose body declares it (not in a
// __device__ function it calls, nor in a lambda in it: declare it in the kernel and pass it on), and
// that kernel is launched through qis::gpu::launch (a program may launch it with cudaLaunchKernel
// too, once qis::gpu::launch names it anywhere in the module). A thread that reaches a declaration
// its block's kernel does not hold fails its block with cudaErrorLaunchFailure, as a kernel's fault
// does, and says which declaration on the standard error; it never reaches another variable's
// bytes. A kernel counts every declaration its body instantiates, where nvcc leaves out a variable
// it finds unused; and kernels of one mangled name (static or in an unnamed namespace, in different
// files) share one layout, each holding the other's variables too.
#pragma once

#include <cstddef>
#include <typeinfo>

#include "cudacpu/detail/exec_state.h"

template <auto Kernel>
struct CudacpuKernelTag {
};
template <class Declaration>
struct CudacpuSharedTag {
};

namespace cudacpu::detail {

// The alignment of the base of a block's shared memory: the most a static shared variable may ask.
inline constexpr std::size_t kSharedBaseAlignment = 4096;
// The alignment of a block's dynamic shared memory, which follows its static variables.
inline constexpr std::size_t kSharedAlignment = 64;

// Where a declaration lives: the layout of its kernel and its offset there. A null layout stands
// for a declaration that could not be placed; no block holds it.
struct StaticSharedPlace {
    const StaticSharedLayout* layout = nullptr;
    std::size_t offset = 0;
};

// Places the declaration whose local class is `localName` and whose CudacpuSharedTag is named
// `declaration` (`size` bytes aligned to `alignment`) in the layout of the function around it. A
// declaration placed before (by a module loaded again) keeps its place.
StaticSharedPlace placeStaticShared(const char* declaration, const char* localName, std::size_t size,
                                    std::size_t alignment) noexcept;
// Ties the kernel at `kernel`, whose CudacpuKernelTag is named `kernelTag`, to its layout.
const StaticSharedLayout* registerKernelStaticShared(const void* kernel, const char* kernelTag) noexcept;
// Fails the running block: the declaration named `declaration` is not in its kernel's layout.
[[noreturn]] void staticSharedOutsideItsKernel(const char* declaration);

template <class Declaration, class T>
inline const StaticSharedPlace staticSharedPlace = placeStaticShared(typeid(CudacpuSharedTag<Declaration>).name(),
                                                                     Declaration::localName(), sizeof(T), alignof(T));

// Instantiated by every launch that names `Kernel`, so that the tie is made when the module loads.
template <auto Kernel>
inline const StaticSharedLayout* const kernelStaticShared =
    registerKernelStaticShared(reinterpret_cast<const void*>(Kernel), typeid(CudacpuKernelTag<Kernel>).name());

// The variable of `Declaration` (a class local to it) of type T in the running block. BlockScope
// is a lambda with a capture-default, which only a function's body may hold: QIS_SHARED outside a
// function does not compile.
template <class Declaration, class T, class BlockScope>
[[gnu::always_inline]] inline T& staticShared(BlockScope)
{
    static_assert(alignof(T) <= kSharedBaseAlignment, "a shared variable aligned beyond 4096 bytes");
    const StaticSharedPlace& place = staticSharedPlace<Declaration, T>;
    if (place.layout == nullptr || place.layout != t_exec.staticLayout) [[unlikely]]
        staticSharedOutsideItsKernel(typeid(CudacpuSharedTag<Declaration>).name());
    return *reinterpret_cast<T*>(t_exec.staticShared + place.offset);
}

} // namespace cudacpu::detail
