// Static __shared__ variables of the stand-in live in each block's shared memory, which a launch
// reserves, not in the module's thread-local block: the C library allocates that block when a
// thread first touches it and ends the process when it cannot.
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstddef>

namespace {

// The size of the thread-local block of the program itself, which holds the test kernels.
std::size_t programThreadLocalBytes()
{
    std::size_t bytes = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* result) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<std::size_t*>(result) = info->dlpi_phdr[i].p_memsz;
            }
            return 1; // the program comes first
        },
        &bytes);
    return bytes;
}

TEST(StaticShared, TheKernelsSharedArraysAreNoThreadLocalData)
{
    // The transpose kernel alone declares a tile of 32 x 33 floats.
    EXPECT_LT(programThreadLocalBytes(), 32u * 33u * sizeof(float));
}

} // namespace
