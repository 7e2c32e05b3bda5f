// A worker's dynamic shared buffer keeps the largest size it has needed; in AddressSanitizer builds
// the bytes past the running launch's size are poisoned, so that a kernel overrunning its dynamic
// shared memory is reported even after a larger launch on the same worker.
#include <vector>

#include "gpu_portable.h"
#include "gpu_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_ADDRESS__)
// poisoned[0] and [1]: whether the last byte of the launch's bytes and the first byte past them
// are poisoned.
__global__ void probeSharedBytes(unsigned long long bytes, int* poisoned)
{
    unsigned char* shared = qis::gpu::dynamicShared<unsigned char>();
    poisoned[0] = __asan_address_is_poisoned(shared + bytes - 1);
    poisoned[1] = __asan_address_is_poisoned(shared + bytes);
}
#endif

class DynamicSharedTest : public GpuTest {};

TEST_F(DynamicSharedTest, BytesPastTheLaunchSizeArePoisonedAfterALargerLaunch)
{
#if defined(__SANITIZE_ADDRESS__)
    DeviceBuffer<int> poisoned(2);
    // Larger, smaller (odd, not a multiple of the 8-byte granule), then larger again.
    for (const unsigned long long bytes : {4096ull, 556ull, 4093ull, 4096ull}) {
        ASSERT_CUDA_OK(qis::gpu::launch<probeSharedBytes>(dim3(1), dim3(1), bytes, nullptr, bytes, poisoned.get()));
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        const std::vector<int> got = poisoned.download();
        EXPECT_EQ(got[0], 0) << bytes;
        EXPECT_EQ(got[1], 1) << bytes;
    }
#else
    GTEST_SKIP() << "needs AddressSanitizer";
#endif
}

} // namespace
