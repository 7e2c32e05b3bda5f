// Row offsets of pitched pictures are 64-bit products.
#include "QuorImageSdkTransforms/Cuda/kernels/PitchedRows.h"

#include <gtest/gtest.h>

namespace QuorImageSdkTransforms::Cuda {
namespace {

TEST(PitchedRows, OffsetsAreComputedIn64Bits)
{
    EXPECT_EQ(pitchedRowOffset(40000, 65536), 2621440000u);
    EXPECT_EQ(pitchedRowOffset(4294967295u, 4294967295u), 18446744065119617025u);
    EXPECT_EQ(pitchedRowOffset(3, 160), 480u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
