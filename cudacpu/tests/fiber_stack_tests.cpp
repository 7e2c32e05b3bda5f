// A fiber stack goes back to the system without sanitizer poison, which the next mapping at those
// addresses (another thread's stack and thread-local storage) would inherit.
#include <cstddef>

#include <gtest/gtest.h>

#include "fiber_stacks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

using cudacpu::detail::FiberStack;

TEST(FiberStacks, UnmappedStacksLeaveNoPoisonBehind)
{
#if defined(__SANITIZE_ADDRESS__)
    const FiberStack stack = cudacpu::detail::mapFiberStack(0);
    // What a fiber that never returned leaves: the redzones of its frames.
    __asan_poison_memory_region(stack.top - 4096, 64);
    cudacpu::detail::unmapFiberStack(stack);
    EXPECT_EQ(nullptr, __asan_region_is_poisoned(stack.bottom(), stack.size));
#else
    GTEST_SKIP() << "only an AddressSanitizer build keeps poison";
#endif
}

} // namespace
