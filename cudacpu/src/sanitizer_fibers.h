// Tells AddressSanitizer and ThreadSanitizer about fiber switches, so that they follow the stacks
// of a block's threads, and AddressSanitizer about memory the stand-in keeps but a kernel may not
// touch. Without a sanitizer these are empty.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace cudacpu::detail {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

inline void unpoisonStack([[maybe_unused]] void* bottom, [[maybe_unused]] std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(bottom, size);
#endif
}

// Marks memory the program may not touch (AddressSanitizer reports an access), or may again.
inline void poisonMemory([[maybe_unused]] void* begin, [[maybe_unused]] std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    if (begin != nullptr)
        __asan_poison_memory_region(begin, size);
#endif
}

inline void unpoisonMemory([[maybe_unused]] void* begin, [[maybe_unused]] std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    if (begin != nullptr)
        __asan_unpoison_memory_region(begin, size);
#endif
}

// One side of a switch: which stack runs next, and what the leaving stack must keep.
struct SanitizerFiber {
    void* fakeStack = nullptr;    // AddressSanitizer's saved fake stack of this fiber
    const void* bottom = nullptr; // lowest address of this fiber's stack
    std::size_t size = 0;
    void* tsan = nullptr; // ThreadSanitizer's fiber
};

// Call just before switching from `from` to `to`; `finishing` when `from` will never run again.
inline void beforeSwitch([[maybe_unused]] SanitizerFiber& from, [[maybe_unused]] const SanitizerFiber& to,
                         [[maybe_unused]] bool finishing)
{
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(finishing ? nullptr : &from.fakeStack, to.bottom, to.size);
#endif
#if defined(__SANITIZE_THREAD__)
    __tsan_switch_to_fiber(to.tsan, 0);
#endif
}

// Call first thing after arriving in `self`; records the stack it came from into `from`.
inline void afterSwitch([[maybe_unused]] SanitizerFiber& self, [[maybe_unused]] SanitizerFiber* from)
{
#if defined(__SANITIZE_ADDRESS__)
    const void* bottom = nullptr;
    std::size_t size = 0;
    __sanitizer_finish_switch_fiber(self.fakeStack, &bottom, &size);
    if (from != nullptr) {
        from->bottom = bottom;
        from->size = size;
    }
#endif
}

inline void createSanitizerFiber([[maybe_unused]] SanitizerFiber& f)
{
#if defined(__SANITIZE_THREAD__)
    f.tsan = __tsan_create_fiber(0);
#endif
}
inline void destroySanitizerFiber([[maybe_unused]] SanitizerFiber& f)
{
#if defined(__SANITIZE_THREAD__)
    if (f.tsan != nullptr)
        __tsan_destroy_fiber(f.tsan);
    f.tsan = nullptr;
#endif
}
inline void adoptCurrentAsSanitizerFiber([[maybe_unused]] SanitizerFiber& f)
{
#if defined(__SANITIZE_THREAD__)
    f.tsan = __tsan_get_current_fiber();
#endif
}

} // namespace cudacpu::detail
