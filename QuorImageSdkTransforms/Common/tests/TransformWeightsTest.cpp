/*
 * Pins the weight each transform's function returns, with luMa3d's weight checked for five
 * combinations of its three flags.
 */
#include <gtest/gtest.h>

#include "QuorImageSdkTransforms/Common/TransformWeights.h"

namespace QuorImageSdkTransforms::Common {
namespace {

TEST(TransformWeights, EachTransformHasItsWeight)
{
    EXPECT_EQ(afaScalerTransformWeight(), 80);
    EXPECT_EQ(debayerTransformWeight(), 80);
    EXPECT_EQ(denoiseTransformWeight(), 50);
    EXPECT_EQ(imageInputTransformWeight(), 50);
    EXPECT_EQ(luMaTaLuTransformWeight(), 50);
    EXPECT_EQ(prepDebayerTransformWeight(), 40);
    EXPECT_EQ(userDeadPixelTransformWeight(), 10);
    EXPECT_EQ(bufferTransformWeight(), 22);
    EXPECT_EQ(quorcoreReconstructionTransformWeight(), 44);
    // With every flag false the luMa3d weight is 0.
    EXPECT_EQ(luMa3dTransformWeight(false, false, false), 0);
    EXPECT_EQ(luMa3dTransformWeight(true, false, false), 10);
    EXPECT_EQ(luMa3dTransformWeight(false, true, false), 30);
    EXPECT_EQ(luMa3dTransformWeight(false, false, true), 30);
    // All three flags together give 70, the sum of the single-flag weights 10 + 30 + 30.
    EXPECT_EQ(luMa3dTransformWeight(true, true, true), 70);
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
