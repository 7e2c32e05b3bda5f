// The static __shared__ variables of kernels built by the host compiler. Each declaration has its
// place in the static part of a block's shared memory, fixed while the module's static objects are
// initialised, so that a launch knows before its blocks run how much shared memory each of them
// takes; the launch reserves it with the rest of a block's memory.
#pragma once

#include <cstddef>

#include "cudacpu/detail/exec_state.h"

namespace cudacpu::detail {

// The alignment of a block's shared memory, and the most a static __shared__ variable may ask.
inline constexpr std::size_t kSharedAlignment = 64;

// Places `size` bytes aligned to `alignment` in every block's static shared memory; returns their
// offset from its start.
std::size_t placeStaticShared(std::size_t size, std::size_t alignment);
// The bytes of static shared memory every block holds: room for every declaration placed.
std::size_t staticSharedBytes();

// The place of the declaration `Declaration` (a class local to it) of type T.
template <class Declaration, class T>
inline const std::size_t staticSharedOffset = placeStaticShared(sizeof(T), alignof(T));

template <class Declaration, class T>
[[gnu::always_inline]] inline T& staticShared()
{
    static_assert(alignof(T) <= kSharedAlignment, "a __shared__ variable aligned beyond a block's shared memory");
    return *reinterpret_cast<T*>(t_exec.staticShared + staticSharedOffset<Declaration, T>);
}

} // namespace cudacpu::detail
