#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/Vemo7Kernel.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/Vemo7Stages.cuh"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

// Q15 weights of the horizontal green estimate by vertical (row) and horizontal (column)
// gradient class.
static __constant__ uint16_t vemo7WeightMatrix[32][32] = {
#include "QuorImageSdkTransforms/Cuda/data/Vemo7WeightMatrix.inc"
};

namespace {

using namespace Demosaic;

// The gradient class: steps of 256, 31 from 7936 on.
__device__ __forceinline__ int32_t gradientClass(int32_t gradient)
{
    return min(gradient >> 8, 31);
}

// The stages of the hardware variant: a table weight between the green estimates, and a fixed
// four-neighbour average for the missing colour at red and blue sites.
template <typename Sites>
struct Vemo7HwStages : Vemo7Stages<Sites> {
    using Base = Vemo7Stages<Sites>;

    // Green at the red and blue sites; the result lies between the two estimates.
    __device__ void first(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const Directions gradients = greenGradients(view, r, c);
        const Directions estimates = this->greenEstimates(view, r, c, x);
        const int32_t w = vemo7WeightMatrix[gradientClass(gradients.vertical)][gradientClass(gradients.horizontal)];
        view.set(kGreen, r, c, estimates.vertical + rnd((estimates.horizontal - estimates.vertical) * w, 15));
    }

    // Red at the blue sites and blue at the red sites, from the mean of the four diagonal samples
    // and the green curvature; red with its edge gain.
    __device__ void third(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const int32_t z = x == kRed ? kBlue : kRed;
        const int32_t a = (diagonalSum(view, z, r, c) + 2) >> 2;
        int32_t k = rnd(diagonalCurvature(view, r, c), 3);
        if (z == kRed) {
            k = Base::diagonalRedGain(view, r, c, k);
        }
        view.set(z, r, c, this->clampValue(a + Base::darkScaled(k, a, a < 1024)));
    }
};

} // namespace

void launchVemo7Hw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream)
{
    launchVemo7<Vemo7HwStages>(config, input, inputPitch, output, outputPitch, stream);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
