// The device table a process starts with, as the CUDACPU_DEVICE_COUNT environment variable sets
// it. Each case runs in a child process started afresh (a death test that exits normally), so
// that the child's runtime reads the variable at its first device query.
#include <gtest/gtest.h>

#include <cuda_runtime.h>
#include <sched.h>

#include "cudacpu/testing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kNoDevice = 100;
constexpr int kUnexpected = 101;

// Exits with the number of devices the runtime reports (kNoDevice for cudaErrorNoDevice), after
// checking that every device carries its default name.
[[noreturn]] void exitWithDeviceCount()
{
    int count = -1;
    const cudaError_t status = cudaGetDeviceCount(&count);
    if (status == cudaErrorNoDevice && count == 0)
        std::exit(kNoDevice);
    if (status != cudaSuccess)
        std::exit(kUnexpected);
    for (int device = 0; device < count; ++device) {
        cudaDeviceProp properties{};
        char expected[64];
        std::snprintf(expected, sizeof expected, "cudacpu device %d", device);
        if (cudaGetDeviceProperties(&properties, device) != cudaSuccess || std::strcmp(properties.name, expected) != 0)
            std::exit(kUnexpected);
    }
    std::exit(count);
}

TEST(StartupDeviceTable, CountComesFromTheEnvironmentAndBadValuesKeepOneDevice)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* value; // nullptr: unset
        int exitCode;
    };
    // Digits alone: any space, sign or other character around them is refused as a malformed value.
    for (const Row& row :
         {Row{nullptr, 1}, Row{"3", 3}, Row{"0", kNoDevice}, Row{"64", 64}, Row{"064", 64}, Row{"65", 1}, Row{"-1", 1},
          Row{"two", 1}, Row{"2x", 1}, Row{"", 1}, Row{" 2", 1}, Row{"2 ", 1}, Row{"\t2", 1}, Row{"2\n", 1},
          Row{"+2", 1}, Row{"-0", 1}, Row{"0x2", 1}, Row{"18446744073709551618", 1}}) {
        SCOPED_TRACE(row.value ? row.value : "(unset)");
        if (row.value)
            setenv("CUDACPU_DEVICE_COUNT", row.value, 1);
        else
            unsetenv("CUDACPU_DEVICE_COUNT");
        EXPECT_EXIT(exitWithDeviceCount(), ::testing::ExitedWithCode(row.exitCode), "");
    }
    unsetenv("CUDACPU_DEVICE_COUNT");
}

// Under a CPU set of one CPU (as taskset or a container gives), the worker pool and each device's
// multiprocessor count are sized from the CPUs the process may use, not the machine's.
[[noreturn]] void exitWithPoolSizeOnOneCpu()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        std::exit(kUnexpected);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (first == CPU_SETSIZE || sched_setaffinity(0, sizeof one, &one) != 0)
        std::exit(kUnexpected);
    cudaDeviceProp properties{};
    if (cudaGetDeviceProperties(&properties, 0) != cudaSuccess)
        std::exit(kUnexpected);
    // The first work for the workers starts them.
    void* bytes = nullptr;
    if (cudaMalloc(&bytes, 1) != cudaSuccess || cudaMemset(bytes, 0, 1) != cudaSuccess)
        std::exit(kUnexpected);
    std::exit(properties.multiProcessorCount * 10 + static_cast<int>(cudacpu::testing::workerThreads()));
}

TEST(StartupDeviceTable, WorkerPoolAndMultiprocessorsFollowTheUsableCpus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsetenv("CUDACPU_DEVICE_COUNT");
    // One multiprocessor, its one worker and the copy workers.
    EXPECT_EXIT(exitWithPoolSizeOnOneCpu(), ::testing::ExitedWithCode(10 + 1 + cudacpu::kCopyWorkers), "");
}

} // namespace
