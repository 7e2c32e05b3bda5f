// Kernel launches. A kernel passed as itself (not as void*) carries its parameter types, so the
// launch copies each argument out of the argument array into a closure, as a launch captures them.
// A kernel named at compile time (launchCompiledIn) is also called directly by the loop that runs
// a block's threads, so the compiler can inline it there.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cudacpu/detail/exec_state.h"
#include "cudacpu/detail/static_shared.h"
#include "cudacpu/runtime_api.h"

namespace cudacpu::detail {

// Runs one thread of the kernel held by `closure`.
using KernelThunk = void (*)(const void* closure);

// What the plain loop over a block's threads shares with the block scheduler, which runs a block
// that way until a thread waits at a barrier or a warp operation.
struct ThreadLoop {
    unsigned count = 0;              // threads of the block
    dim3 size;                       // the block's shape
    unsigned* current = nullptr;     // the thread running now, read by the scheduler
    const bool* tracking = nullptr;  // set once the block has turned into tracked fibers
    const bool* aborted = nullptr;   // set once the block has failed
    const unsigned* order = nullptr; // the threads in the order they run, or null for index order
};
// Runs the block's threads in order, from the first (or as `order` lists them), until all have
// returned or `tracking` or `aborted` is set after a thread; returns the thread that returned
// last, or count.
using KernelLoop = unsigned (*)(const void* closure, const ThreadLoop& loop);

// The index of the thread after the one at `index`, in a block of `size`.
inline void advanceThreadIndex(uint3& index, const dim3& size)
{
    if (++index.x == size.x) {
        index.x = 0;
        if (++index.y == size.y) {
            index.y = 0;
            ++index.z;
        }
    }
}

// The index of thread `thread` in a block of `size`.
inline uint3 threadIndexOf(unsigned thread, const dim3& size)
{
    return uint3{thread % size.x, thread / size.x % size.y, thread / (size.x * size.y)};
}

// The plain loop in another thread order, out of the way of the usual one.
template <class Call>
[[gnu::noinline]] unsigned runThreadLoopInOrder(const ThreadLoop& loop, const Call& call)
{
    for (unsigned i = 0; i < loop.count; ++i) {
        const unsigned t = loop.order[i];
        *loop.current = t;
        t_exec.threadIndex = threadIndexOf(t, loop.size);
        call();
        if (*loop.tracking || *loop.aborted)
            return t;
    }
    return loop.count;
}

template <class Call>
unsigned runThreadLoop(const ThreadLoop& loop, const Call& call)
{
    if (loop.order != nullptr) [[unlikely]]
        return runThreadLoopInOrder(loop, call);
    uint3 index{0, 0, 0};
    for (unsigned t = 0; t < loop.count; ++t) {
        *loop.current = t;
        t_exec.threadIndex = index;
        call();
        if (*loop.tracking || *loop.aborted)
            return t;
        advanceThreadIndex(index, loop.size);
    }
    return loop.count;
}

// Makes a launch's closure (the kernel's arguments, copied) from `source`; throws std::bad_alloc
// when the memory cannot be had.
struct ClosureMaker {
    std::shared_ptr<const void> (*make)(const void* source); // null: no closure can be made
    const void* source;
};

// The name of the kernel `Kernel` as the compiler spells it ("ns::kernel"), for messages.
template <auto Kernel>
constexpr std::string_view kernelName()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::size_t from = signature.find("Kernel = ") + 9;
    constexpr std::size_t start = signature[from] == '&' ? from + 1 : from;
    constexpr std::size_t semicolon = signature.find("; ", start);
    constexpr std::size_t end = semicolon != std::string_view::npos ? semicolon : signature.rfind(']');
    return signature.substr(start, end - start);
}

// Checks and queues a launch of the kernel named `name` (empty when unknown). The closure is made inside the runtime's guard, like everything
// else the launch needs: a launch that cannot have memory (for its closure, its record on the
// stream or what its blocks take) fails with cudaErrorLaunchOutOfResources, whichever allocation
// was refused, as a device fails a launch it has no room for, and throws nothing.
// `staticSharedKernel` is the kernel's record when the launch names it at compile time, otherwise
// null: the kernel is then looked for by its address.
cudaError_t launchKernel(const void* func, dim3 grid, dim3 block, std::size_t sharedMem, cudaStream_t stream,
                         KernelThunk thunk, KernelLoop loop, ClosureMaker closure,
                         StaticSharedKernel* staticSharedKernel, std::string_view name);

// The arguments of a kernel taking P..., copied out of a launch's argument array.
template <class... P, std::size_t... I>
std::tuple<std::decay_t<P>...> copyArguments(void** args, std::index_sequence<I...>)
{
    return {*static_cast<std::decay_t<P>*>(args[I])...};
}

// A kernel known only by its address.
template <class... P>
struct KernelClosure {
    void (*kernel)(P...);
    std::tuple<std::decay_t<P>...> args;

    static constexpr std::string_view name() { return {}; }

    static std::shared_ptr<const void> make(void (*kernel)(P...), void** args)
    {
        return std::make_shared<const KernelClosure>(
            KernelClosure{kernel, copyArguments<P...>(args, std::index_sequence_for<P...>{})});
    }

    static void run(const void* self)
    {
        const auto& c = *static_cast<const KernelClosure*>(self);
        std::apply(c.kernel, c.args);
    }
    static unsigned loop(const void* self, const ThreadLoop& loop)
    {
        const auto& c = *static_cast<const KernelClosure*>(self);
        return runThreadLoop(loop, [&c] { std::apply(c.kernel, c.args); });
    }
};

// A kernel named at compile time.
template <auto Kernel, class... P>
struct CompiledInKernelClosure {
    std::tuple<std::decay_t<P>...> args;

    static constexpr std::string_view name() { return kernelName<Kernel>(); }

    static std::shared_ptr<const void> make(void (*)(P...), void** args)
    {
        return std::make_shared<const CompiledInKernelClosure>(
            CompiledInKernelClosure{copyArguments<P...>(args, std::index_sequence_for<P...>{})});
    }
    static void run(const void* self) { std::apply(Kernel, static_cast<const CompiledInKernelClosure*>(self)->args); }
    static unsigned loop(const void* self, const ThreadLoop& loop)
    {
        // A copy the kernel's stores cannot reach, so that the arguments stay in registers.
        const std::tuple<std::decay_t<P>...> args = static_cast<const CompiledInKernelClosure*>(self)->args;
        return runThreadLoop(loop, [&args] { std::apply(Kernel, args); });
    }
};

// Launches `kernel` through a `Closure` of the arguments copied out of `args`.
template <class Closure, class... P>
cudaError_t launchThrough(void (*kernel)(P...), dim3 grid, dim3 block, void** args, std::size_t sharedMem,
                          cudaStream_t stream, StaticSharedKernel* staticSharedKernel)
{
    struct Source {
        void (*kernel)(P...);
        void** args;
    } const source{kernel, args};
    const auto make = [](const void* from) -> std::shared_ptr<const void> {
        const auto& s = *static_cast<const Source*>(from);
        return Closure::make(s.kernel, s.args);
    };
    const bool complete = kernel != nullptr && (sizeof...(P) == 0 || args != nullptr);
    return launchKernel(reinterpret_cast<const void*>(kernel), grid, block, sharedMem, stream, &Closure::run,
                        &Closure::loop, ClosureMaker{complete ? +make : nullptr, &source}, staticSharedKernel,
                        Closure::name());
}

// Launches the kernel `Kernel` (also passed as `kernel`, for its parameter types) like
// cudaLaunchKernel.
template <auto Kernel, class... P>
cudaError_t launchCompiledIn(void (*kernel)(P...), dim3 grid, dim3 block, void** args, std::size_t sharedMem,
                             cudaStream_t stream)
{
    static_assert(std::is_same_v<decltype(Kernel), void (*)(P...)>, "pass the kernel named by Kernel");
    // Registers the kernel's record when the module loads, so that its address finds it too.
    static_cast<void>(&kernelStaticSharedRegistered<Kernel>);
    return launchThrough<CompiledInKernelClosure<Kernel, P...>>(kernel, grid, block, args, sharedMem, stream,
                                                                &kernelStaticShared<Kernel>);
}

} // namespace cudacpu::detail

// Throws nothing: a launch that cannot have the memory it needs fails with
// cudaErrorLaunchOutOfResources.
template <class... P>
inline cudaError_t cudaLaunchKernel(void (*kernel)(P...), dim3 grid, dim3 block, void** args, size_t sharedMem = 0,
                                    cudaStream_t stream = 0)
{
    return cudacpu::detail::launchThrough<cudacpu::detail::KernelClosure<P...>>(kernel, grid, block, args, sharedMem,
                                                                                stream, nullptr);
}

template <class... P>
inline cudaError_t cudaFuncSetAttribute(void (*kernel)(P...), cudaFuncAttribute attr, int value)
{
    return cudaFuncSetAttribute(reinterpret_cast<const void*>(kernel), attr, value);
}

template <class... P>
inline cudaError_t cudaFuncGetAttributes(cudaFuncAttributes* attributes, void (*kernel)(P...))
{
    return cudaFuncGetAttributes(attributes, reinterpret_cast<const void*>(kernel));
}
