// The pool of fiber stacks gives its memory back to the system without sanitizer poison, which the
// next mapping at those addresses (another thread's stack and thread-local storage) would inherit.
#include <cstddef>

#include <gtest/gtest.h>

#include "fiber_stacks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using cudacpu::detail::FiberStack;
using cudacpu::detail::StackPool;

TEST(FiberStackPool, UnmappedStacksLeaveNoPoisonBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    char* bottom = nullptr;
    {
        StackPool pool;
        const FiberStack stack = pool.take();
        bottom = stack.bottom();
        // What a fiber that never returned leaves: the redzones of its frames.
        __asan_poison_memory_region(stack.top - 4096, 64);
        pool.give(stack);
    }
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(bottom, StackPool::stackSize()));
#else
    GTEST_SKIP() << "only an AddressSanitizer build keeps poison";
#endif
}

} // namespace
