// Fiber stacks: one that overflows ends the process with a line naming the kernel (asked for with
// CUDACPU_NAME_STACK_OVERFLOWS=1), and one that goes back to the system leaves no sanitizer poison,
// which the next mapping at those addresses (another thread's stack and thread-local storage) would
// inherit.
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fiber_stacks.h"
#include "gpu_test_support.h"
#include "test_kernels.h"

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

// Asks for overflows to be named, in a process that has yet to launch.
void nameOverflows()
{
    ::setenv("CUDACPU_NAME_STACK_OVERFLOWS", "1", 1);
}

// With `afterIdle`, the stream first runs a kernel and goes idle, and the overflow comes on a
// later launch, on workers that ran blocks before.
void overflowAStack(bool afterIdle)
{
    nameOverflows();
    DeviceBuffer<unsigned char> out(1);
    cudaStream_t stream = nullptr;
    cudaStreamCreate(&stream);
    if (afterIdle) {
        testkernels::emptyBlocks(64, 32, stream);
        cudaStreamSynchronize(stream);
    }
    testkernels::largeLocalArray(out.get(), stream);
    cudaStreamSynchronize(stream);
}

TEST(FiberStacks, AnOverflowNamesTheKernel)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool afterIdle : {false, true}) {
        SCOPED_TRACE(afterIdle ? "after the stream was idle" : "on a new stream");
        EXPECT_DEATH(overflowAStack(afterIdle),
                     "cudacpu: a thread of kernel testkernels::.*::largeLocalArrayKernel "
                     "overflowed its 512 KiB stack, in block \\(0, 0, 0\\), thread \\(0, 0, 0\\)\n");
    }
}

// A host's SIGSEGV handler installed before the first launch that would let the process go on
// (here it ends it as a success) does not get a kernel's overflow: the overflow ends the process.
void overflowBesideARecoveringHandler()
{
    struct sigaction recovering {};
    recovering.sa_handler = [](int) { ::_exit(0); };
    recovering.sa_flags = SA_ONSTACK; // on a kernel's thread, the stand-in's alternate stack
    ::sigemptyset(&recovering.sa_mask);
    ::sigaction(SIGSEGV, &recovering, nullptr);
    overflowAStack(false);
}

TEST(FiberStacks, AnOverflowEndsTheProcessWhateverHandlerTheHostInstalledBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(overflowBesideARecoveringHandler(), ::testing::KilledBySignal(SIGSEGV),
                "cudacpu: a thread of kernel testkernels::.*::largeLocalArrayKernel overflowed its 512 KiB stack");
}

void overflowAfterABarrier(unsigned who)
{
    nameOverflows();
    DeviceBuffer<int> out(1);
    cudaStream_t stream = nullptr;
    cudaStreamCreate(&stream);
    testkernels::overflowAfterBarrier(out.get(), who, stream);
    cudaStreamSynchronize(stream);
}

// A thread of a 1024-thread block overflows after a barrier, on a stack of the shared pool (each
// of which starts at its own offset) or the first runner's: the line names it wherever its stack's
// guard page lies.
TEST(FiberStacks, EveryOverflowingThreadOfALargeBlockIsNamed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const unsigned who : {0u, 1u, 62u, 63u, 124u, 186u, 248u, 310u, 372u, 1023u}) {
        SCOPED_TRACE(who);
        EXPECT_DEATH(overflowAfterABarrier(who),
                     "cudacpu: a thread of kernel testkernels::.*::overflowAfterBarrierKernel "
                     "overflowed its 512 KiB stack, in block \\(0, 0, 0\\), thread \\(" +
                         std::to_string(who) + ", 0, 0\\)\n");
    }
}

} // namespace
