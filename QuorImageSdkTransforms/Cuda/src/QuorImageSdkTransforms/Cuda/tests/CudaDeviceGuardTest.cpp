// Scoped selection of the calling thread's CUDA device.
#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"
#include "CudaPlatformTestSupport.h"

#include <stdexcept>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using TestSupport::currentDevice;
using CudaDeviceGuardTest = TestSupport::TwoDeviceTest;

// The guard makes device 1 current for its scope and brings back device 0 when it is destroyed.
TEST_F(CudaDeviceGuardTest, SelectsTheDeviceForItsScopeAndRestoresThePreviousOne)
{
    ASSERT_CUDA_OK(cudaSetDevice(0));
    {
        const CudaDeviceGuard guard(1);
        EXPECT_EQ(currentDevice(), 1);
    }
    EXPECT_EQ(currentDevice(), 0);
}

// Each guard restores whatever was current when it was built. A guard for the device already
// current leaves it current on the way out too.
TEST_F(CudaDeviceGuardTest, NestedGuardsRestoreInTurn)
{
    ASSERT_CUDA_OK(cudaSetDevice(1));
    {
        const CudaDeviceGuard outer(0);
        EXPECT_EQ(currentDevice(), 0);
        {
            const CudaDeviceGuard inner(1);
            EXPECT_EQ(currentDevice(), 1);
            {
                const CudaDeviceGuard same(1);
                EXPECT_EQ(currentDevice(), 1);
            }
            EXPECT_EQ(currentDevice(), 1);
        }
        EXPECT_EQ(currentDevice(), 0);
    }
    EXPECT_EQ(currentDevice(), 1);
}

#if defined(CUDACPU_STANDIN)
// A failed restore in the destructor is logged at level 2 instead of thrown, and the runtime error
// is cleared from the thread.
TEST_F(CudaDeviceGuardTest, AFailedRestoreIsLoggedAndNotLeftOnTheThread)
{
    ASSERT_CUDA_OK(cudaSetDevice(0));
    TestSupport::CapturingLogger logger;
    {
        const CudaDeviceGuard guard(1);
        // Arming the failure after construction means only the destructor's restore call fails.
        cudacpu::testing::failNextCall("cudaSetDevice", cudaErrorInvalidValue);
    }
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "[QUOR Image SDK]Couldn't restore cuda device: cudaErrorInvalidValue");
}
#endif

// The destructor also restores the device while an exception unwinds the scope.
TEST_F(CudaDeviceGuardTest, RestoresDuringUnwinding)
{
    ASSERT_CUDA_OK(cudaSetDevice(0));
    try {
        const CudaDeviceGuard guard(1);
        throw std::logic_error("leaving the scope");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(currentDevice(), 0);
}

// A missing device makes the constructor throw before any switch, so device 1 stays current.
TEST_F(CudaDeviceGuardTest, ADeviceThatDoesNotExistIsThrownAndNothingChanges)
{
    ASSERT_CUDA_OK(cudaSetDevice(1));
    try {
        const CudaDeviceGuard guard(7);
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Couldn't set cuda device: cudaErrorInvalidDevice");
    }
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
    EXPECT_EQ(currentDevice(), 1);
}

#if defined(CUDACPU_STANDIN)
// If the current device cannot be read, the constructor throws, since there would be nothing to
// restore.
TEST_F(CudaDeviceGuardTest, AnUnreadableCurrentDeviceIsThrown)
{
    cudacpu::testing::failNextCall("cudaGetDevice", cudaErrorInvalidValue);
    try {
        const CudaDeviceGuard guard(0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "Couldn't get cuda device: cudaErrorInvalidValue");
    }
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "reported, so not left on the thread";
}

// When the wanted device is already current, neither the constructor nor the destructor calls
// cudaSetDevice.
TEST_F(CudaDeviceGuardTest, TheWantedDeviceAlreadyCurrentMakesNoSwitch)
{
    ASSERT_CUDA_OK(cudaSetDevice(1));
    // A switch would fail; none is made, and none on the way out either.
    cudacpu::testing::failNextCall("cudaSetDevice", cudaErrorInvalidValue);
    {
        const CudaDeviceGuard guard(1);
        EXPECT_EQ(currentDevice(), 1);
    }
    // The armed failure is still unused, which proves no switch happened inside the scope.
    EXPECT_EQ(cudaSetDevice(0), cudaErrorInvalidValue);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
