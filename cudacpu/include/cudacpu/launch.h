// Kernel launches. A kernel passed as itself (not as void*) carries its parameter types, so the
// launch copies each argument out of the argument array into a closure, as a launch captures them.
#pragma once

#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "cudacpu/runtime_api.h"

namespace cudacpu::detail {

// Runs one thread of the kernel held by `closure`.
using KernelThunk = void (*)(const void* closure);

cudaError_t launchKernel(const void* func, dim3 grid, dim3 block, std::size_t sharedMem, cudaStream_t stream,
                         KernelThunk thunk, std::shared_ptr<const void> closure);

template <class... P>
struct KernelClosure {
    void (*kernel)(P...);
    std::tuple<std::decay_t<P>...> args;

    static void run(const void* self)
    {
        const auto& c = *static_cast<const KernelClosure*>(self);
        std::apply(c.kernel, c.args);
    }
};

template <class... P, std::size_t... I>
std::shared_ptr<const void> captureArguments(void (*kernel)(P...), void** args, std::index_sequence<I...>)
{
    return std::make_shared<const KernelClosure<P...>>(
        KernelClosure<P...>{kernel, {*static_cast<std::decay_t<P>*>(args[I])...}});
}

} // namespace cudacpu::detail

template <class... P>
inline cudaError_t cudaLaunchKernel(void (*kernel)(P...), dim3 grid, dim3 block, void** args, size_t sharedMem = 0,
                                    cudaStream_t stream = 0)
{
    std::shared_ptr<const void> closure;
    if (kernel != nullptr && (sizeof...(P) == 0 || args != nullptr)) {
        closure = cudacpu::detail::captureArguments(kernel, args, std::index_sequence_for<P...>{});
    }
    return cudacpu::detail::launchKernel(reinterpret_cast<const void*>(kernel), grid, block, sharedMem, stream,
                                         &cudacpu::detail::KernelClosure<P...>::run, std::move(closure));
}

template <class... P>
inline cudaError_t cudaFuncSetAttribute(void (*kernel)(P...), cudaFuncAttribute attr, int value)
{
    return cudaFuncSetAttribute(reinterpret_cast<const void*>(kernel), attr, value);
}
