// The static shared variables that kernels declare with QIS_SHARED (gpu_portable.h). Each kernel
// has its own layout: the declarations in its body, in order. A launch through
// qis::gpu::launch<kernel> names its kernel at compile time, which ties the kernel's address to its
// layout, so that the launch knows before its blocks run how much static shared memory each of them
// takes, checks it against the per-block limit and reserves it with the rest of a block's memory.
//
// Every declaration and every kernel a launch names is a record in the module's static storage,
// made when the module is compiled: loading the module only links each record into its list, which
// allocates nothing and cannot fail. The first launch (or attribute query) of a kernel places its
// declarations, under the runtime's guard; a launch places the declarations registered since.
//
// A declaration and its kernel are matched by the kernel's mangled name: a declaration's local
// class is mangled with the name of the function around it, and a kernel passed as a template
// argument with its own. Each is taken inside a one-argument template of the global namespace, so
// that the name's compressed parts count from the same place in both and read the same.
//
// The rule that follows: a QIS_SHARED belongs to the kernel whose body declares it (not in a
// __device__ function it calls, nor in a lambda in it: declare it in the kernel and pass it on), and
// that kernel is launched through qis::gpu::launch (a program may launch it with cudaLaunchKernel
// too, once qis::gpu::launch names it anywhere in the module). A block only touches the bytes its
// launch reserved: a thread that reaches a declaration its block's kernel does not hold, or one
// placed after the launch (a launch made by a static constructor before the kernel's own file was
// initialised), fails its block with cudaErrorLaunchFailure, as a kernel's fault does, and says
// which declaration on the standard error. A kernel counts every declaration its body
// instantiates, where nvcc leaves out a variable it finds unused; and kernels of one mangled name
// (static or in an unnamed namespace, in different files) share one layout, in which a variable
// name they both declare has the room of the larger.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>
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

// The static shared memory of the kernels of one mangled name. Held by the first of them that a
// launch needed; read and written under the registry's lock.
struct StaticSharedLayout {
    std::string_view function{}; // the kernels' encoding, within their tag's name
    std::size_t bytes = 0;
    std::size_t placedUpTo = 0;         // the declarations registered when it was last completed
    StaticSharedLayout* next = nullptr; // the module's layouts
};

// A QIS_SHARED declaration: CudacpuSharedTag<its local class>, `size` bytes aligned to `alignment`.
struct StaticSharedDeclaration {
    const std::type_info* tag;
    const char* localName;
    std::size_t size;
    std::size_t alignment;
    // Set when the module loads.
    std::string_view function{}; // the encoding of the function around it; empty if it has none
    std::atomic<StaticSharedDeclaration*> next{nullptr};
    // Set once, when it is placed; a running block reads them.
    std::atomic<const StaticSharedLayout*> layout{nullptr};
    std::atomic<std::size_t> offset{0};
    std::size_t room = 0;               // the bytes at `offset` that its name holds in the layout
    std::atomic<bool> faultTold{false}; // a block that reached it out of place has said so
};

// A kernel that qis::gpu::launch names: CudacpuKernelTag<the kernel>.
struct StaticSharedKernel {
    const std::type_info* tag;
    // Set when the module loads.
    const void* address = nullptr;
    std::atomic<StaticSharedKernel*> next{nullptr};
    // Under the registry's lock.
    StaticSharedLayout* layout = nullptr; // once a launch or a query needed it
    StaticSharedLayout own{};             // the layout, if no kernel of its name had one before
};

// Link a record into the module's list of declarations or of kernels. They allocate nothing and
// cannot fail, as nothing that runs while a module loads may.
bool registerStaticShared(StaticSharedDeclaration& declaration) noexcept;
bool registerKernelStaticShared(StaticSharedKernel& kernel, const void* address) noexcept;
// Fails the running block: `declaration` is not among the bytes its launch reserved.
[[noreturn]] void staticSharedOutOfPlace(StaticSharedDeclaration& declaration);

template <class Declaration, class T>
inline constinit StaticSharedDeclaration staticSharedDeclaration{&typeid(CudacpuSharedTag<Declaration>),
                                                                 Declaration::localName(), sizeof(T), alignof(T)};
template <class Declaration, class T>
inline const bool staticSharedRegistered = registerStaticShared(staticSharedDeclaration<Declaration, T>);

template <auto Kernel>
inline constinit StaticSharedKernel kernelStaticShared{&typeid(CudacpuKernelTag<Kernel>)};
// Instantiated by every launch that names `Kernel`, so that its record is linked when the module
// loads.
template <auto Kernel>
inline const bool kernelStaticSharedRegistered = registerKernelStaticShared(kernelStaticShared<Kernel>,
                                                                            reinterpret_cast<const void*>(Kernel));

// The variable of `Declaration` (a class local to it) of type T in the running block. BlockScope
// is a lambda with a capture-default, which only a function's body may hold: QIS_SHARED outside a
// function does not compile.
template <class Declaration, class T, class BlockScope>
[[gnu::always_inline]] inline T& staticShared(BlockScope)
{
    static_assert(alignof(T) <= kSharedBaseAlignment, "a shared variable aligned beyond 4096 bytes");
    static_cast<void>(&staticSharedRegistered<Declaration, T>);
    StaticSharedDeclaration& declaration = staticSharedDeclaration<Declaration, T>;
    const StaticSharedLayout* const layout = declaration.layout.load(std::memory_order_acquire);
    const std::size_t offset = declaration.offset.load(std::memory_order_relaxed);
    // The static part of the block's reservation ends where its dynamic part starts.
    const auto reserved = static_cast<std::size_t>(t_exec.dynamicShared - t_exec.staticShared);
    if (layout == nullptr || layout != t_exec.staticLayout || offset > reserved || sizeof(T) > reserved - offset)
        [[unlikely]] {
        staticSharedOutOfPlace(declaration);
    }
    return *reinterpret_cast<T*>(t_exec.staticShared + offset);
}

} // namespace cudacpu::detail
