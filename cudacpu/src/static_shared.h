// What a launch learns of its kernel's static shared variables.
#pragma once

#include <cstddef>

#include "cudacpu/detail/static_shared.h"

namespace cudacpu::detail {

struct KernelStaticShared {
    const StaticSharedLayout* layout = nullptr; // null for a kernel no launch named at compile time
    std::size_t bytes = 0;                      // its static shared memory, as a GPU counts it
};

// The layout of `kernel`, its declarations registered so far placed: that of the kernel record
// `kernel`, or, when it is null, of the kernel at `address` among those the module registered.
// None, and no bytes, for a kernel never tied to one. Allocates nothing.
KernelStaticShared kernelStaticSharedOf(StaticSharedKernel* kernel, const void* address) noexcept;

} // namespace cudacpu::detail
