// What a launch learns of its kernel's static shared variables.
#pragma once

#include <cstddef>

#include "cudacpu/detail/static_shared.h"

namespace cudacpu::detail {

struct KernelStaticShared {
    const StaticSharedLayout* layout = nullptr; // null for a kernel no launch named at compile time
    std::size_t bytes = 0;                      // its static shared memory, as a GPU counts it
};

// The layout of the kernel at `kernel`: none, and no bytes, for a kernel never tied to one.
KernelStaticShared kernelStaticSharedOf(const void* kernel) noexcept;

} // namespace cudacpu::detail
