// A launch made by a static constructor of this file, which the program initialises before the file
// of the kernel: the kernel's shared variables are not yet known to the launch, so its block must
// not reach them (they lie outside what the launch reserved), and a launch made once the program
// has loaded runs the kernel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "early_launch.h"
#include "gpu_portable.h"
#include "gpu_test_support.h"

namespace {

// Launches the kernel on a paused default stream, so that its block runs in the test, once every
// initialiser of the program has run.
struct EarlyLaunch {
    bool kernelFileInitialised = testkernels::earlyKernelFileInitialised();
    int* out = nullptr;
    cudaError_t launch = cudaErrorUnknown;

    EarlyLaunch()
    {
        if (cudaMalloc(&out, testkernels::kEarlyThreads * sizeof(int)) != cudaSuccess)
            return;
        cudacpu::testing::pauseStream(nullptr);
        launch = qis::gpu::launch<testkernels::earlyKernel>(dim3(1), dim3(testkernels::kEarlyThreads), 0, nullptr, out);
    }
};
EarlyLaunch g_early;

TEST(EarlyLaunch, ABlockLaunchedBeforeItsKernelsVariablesWereKnownFailsAndALaterLaunchRuns)
{
    ASSERT_FALSE(g_early.kernelFileInitialised) << "this file must be initialised first: see the sources' order";
    ASSERT_CUDA_OK(g_early.launch);
    testing::internal::CaptureStderr();
    cudacpu::testing::resumeStream(nullptr);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("testkernels::earlyKernel(int*)::valuesSharedDeclaration"), std::string::npos) << told;
    EXPECT_NE(told.find("outside the static shared memory"), std::string::npos) << told;
    cudacpu::testing::reset();

    ASSERT_CUDA_OK(cudaMemset(g_early.out, 0, testkernels::kEarlyThreads * sizeof(int)));
    ASSERT_CUDA_OK(
        qis::gpu::launch<testkernels::earlyKernel>(dim3(1), dim3(testkernels::kEarlyThreads), 0, nullptr, g_early.out));
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    std::vector<int> got(testkernels::kEarlyThreads);
    ASSERT_CUDA_OK(cudaMemcpy(got.data(), g_early.out, got.size() * sizeof(int), cudaMemcpyDeviceToHost));
    for (unsigned t = 0; t < testkernels::kEarlyThreads; ++t)
        EXPECT_EQ(got[t], static_cast<int>(testkernels::kEarlyThreads - t)) << t;
}

} // namespace
