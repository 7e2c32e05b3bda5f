#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/Vemo7Kernel.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/Vemo7Stages.cuh"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

namespace {

using namespace Demosaic;

// The stages of the software variant: a weight computed from the gradients between the green
// estimates, and the missing colour at red and blue sites taken along the smoother diagonal.
template <typename Sites>
struct Vemo7SwStages : Vemo7Stages<Sites> {
    using Base = Vemo7Stages<Sites>;

    // Green at the red and blue sites: eH w + (1 - w) eV with w = B^3 / (B^3 + A^3), rounded half
    // away from zero.
    __device__ void first(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const Directions gradients = greenGradients(view, r, c);
        const Directions estimates = this->greenEstimates(view, r, c, x);
        const auto a = static_cast<float>(rnd(gradients.horizontal, 3) + 1);
        const auto b = static_cast<float>(rnd(gradients.vertical, 3) + 1);
        const float a3 = a * a * a;
        const float b3 = b * b * b;
        const float w = b3 / (b3 + a3);
        const float green =
            fmaf(static_cast<float>(estimates.horizontal), w, (1.0f - w) * static_cast<float>(estimates.vertical));
        view.set(kGreen, r, c, __float2int_rz(roundf(green)));
    }

    // Red at the blue sites and blue at the red sites: along the diagonal whose colour and green
    // change least, from all four where both change alike; red with its edge gain.
    __device__ void third(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const int32_t z = x == kRed ? kBlue : kRed;
        const auto Z = [&](int32_t i, int32_t j) { return view.at(z, r + i, c + j); };
        const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
        const int32_t l1 = 2 * G(0, 0) - G(-1, -1) - G(1, 1);
        const int32_t l2 = 2 * G(0, 0) - G(-1, 1) - G(1, -1);
        const int32_t g1 = abs(Z(-1, -1) - Z(1, 1)) + abs(l1);
        const int32_t g2 = abs(Z(-1, 1) - Z(1, -1)) + abs(l2);
        int32_t a;
        int32_t k;
        if (g2 > g1) {
            a = (Z(-1, -1) + Z(1, 1) + 1) >> 1;
            k = rnd(l1, 1);
        } else if (g2 < g1) {
            a = (Z(-1, 1) + Z(1, -1) + 1) >> 1;
            k = rnd(l2, 1);
        } else {
            a = (Z(-1, -1) + Z(-1, 1) + Z(1, -1) + Z(1, 1) + 2) >> 2;
            k = rnd(diagonalCurvature(view, r, c), 3);
        }
        if (z == kRed) {
            k = Base::diagonalRedGain(view, r, c, k);
        }
        view.set(z, r, c, this->clampValue(a + Base::darkScaled(k, a, a < 1024)));
    }
};

} // namespace

void launchVemo7Sw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream)
{
    launchVemo7<Vemo7SwStages>(config, input, inputPitch, output, outputPitch, stream);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
