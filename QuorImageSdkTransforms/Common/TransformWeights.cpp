/*
 * Constant weights that transform factories report, one function per transform kind; only
 * luMa3dTransformWeight varies, summing a fixed share for each of its three parts that is
 * configured.
 */
#include "QuorImageSdkTransforms/Common/TransformWeights.h"

namespace QuorImageSdkTransforms::Common {

int32_t afaScalerTransformWeight()
{
    return 80;
}

int32_t debayerTransformWeight()
{
    return 80;
}

int32_t denoiseTransformWeight()
{
    return 50;
}

int32_t imageInputTransformWeight()
{
    return 50;
}

int32_t luMa3dTransformWeight(bool hasLut1d, bool hasMatrix, bool hasLut3d)
{
    // Example: a 1D LUT and a 3D LUT without a matrix give 10 + 0 + 30 = 40.
    return (hasLut1d ? 10 : 0) + (hasMatrix ? 30 : 0) + (hasLut3d ? 30 : 0);
}

int32_t luMaTaLuTransformWeight()
{
    return 50;
}

int32_t prepDebayerTransformWeight()
{
    return 40;
}

int32_t userDeadPixelTransformWeight()
{
    return 10;
}

int32_t bufferTransformWeight()
{
    return 22;
}

int32_t quorcoreReconstructionTransformWeight()
{
    return 44;
}

} // namespace QuorImageSdkTransforms::Common
