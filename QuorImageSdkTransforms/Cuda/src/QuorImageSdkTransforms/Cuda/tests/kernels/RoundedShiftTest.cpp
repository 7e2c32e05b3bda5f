// The rounding of the vemo7 kernels' fixed-point divisions.
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/RoundedShift.h"

#include <gtest/gtest.h>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

TEST(RoundedShiftTest, DividesByAPowerOfTwoRoundingHalvesAwayFromZero)
{
    struct Case {
        int32_t x;
        int32_t shift;
        int32_t expected;
    };
    // The largest cases, ±65535 * 32768 = ±2147450880, sit just inside the int32 range.
    const Case cases[] = {
        {4, 3, 1},
        {-4, 3, -1},
        {-12, 3, -2},
        {-11, 3, -1},
        {12, 3, 2},
        {11, 3, 1},
        {3, 3, 0},
        {-3, 3, 0},
        {5, 3, 1},
        {-5, 3, -1},
        {0, 3, 0},
        {1, 1, 1},
        {-1, 1, -1},
        {-512, 10, -1},
        {511, 10, 0},
        {-511, 10, 0},
        {65535 * 32768, 15, 65535},
        {-65535 * 32768, 15, -65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rnd(c.x, c.shift), c.expected) << c.x << " / 2^" << c.shift;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
