#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicKernel.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

// Q15 weights of the horizontal green estimate by vertical (row) and horizontal (column)
// gradient class.
static __constant__ uint16_t vemo5WeightMatrix[32][32] = {
#include "QuorImageSdkTransforms/Cuda/data/Vemo5WeightMatrix.inc"
};

namespace {

using namespace Demosaic;

// The gradient class: steps of 1024, 31 from 31744 on.
__device__ __forceinline__ int32_t gradientClass(int32_t gradient)
{
    return gradient > 32767 ? 31 : gradient / 1024;
}

// The stages of the hardware variant: a table weight between the horizontal and vertical green
// estimates, fixed detail gains and 16-bit intermediate values.
template <typename Sites>
struct Vemo5HwStages {
    int32_t maxValue;

    // An estimate from the two greens g1, g2 beside the site and the site colour's samples x1, x2
    // two positions away in the same direction; the correction shrinks in the dark.
    __device__ __forceinline__ float greenEstimate(int32_t g1, int32_t g2, int32_t x, int32_t x1, int32_t x2) const
    {
        const float a = static_cast<float>(g1 + g2 + 1) * 0.5f;
        float k = static_cast<float>(2 * x - x1 - x2) * 0.125f;
        if (a < 1024.0f) {
            k = (a * k) * 0.0009765625f;
        }
        return limitTo(a + k, maxValue);
    }

    // Green at the red and blue sites.
    __device__ void first(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
        const auto X = [&](int32_t i, int32_t j) { return view.at(x, r + i, c + j); };
        const Directions gradients = greenGradients(view, r, c);
        const auto w = static_cast<float>(
            vemo5WeightMatrix[gradientClass(gradients.vertical)][gradientClass(gradients.horizontal)]);
        const float eH = greenEstimate(G(0, -1), G(0, 1), X(0, 0), X(0, -2), X(0, 2));
        const float eV = greenEstimate(G(-1, 0), G(1, 0), X(0, 0), X(-2, 0), X(2, 0));
        view.set(kGreen, r, c, storeRounded(fmaf(w * 0x1p-15f, eH - eV, eV), maxValue));
    }

    // Red and blue at the green sites, each from its two nearest samples and the greens there.
    __device__ void second(const TileView& view, int32_t r, int32_t c) const
    {
        forColoursAtGreenSite<Sites>(r, c, [&](int32_t z, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
            const float a = static_cast<float>(view.at(z, r1, c1) + view.at(z, r2, c2) + 1) * 0.5f;
            float l = static_cast<float>(2 * view.at(kGreen, r, c) - view.at(kGreen, r1, c1) - view.at(kGreen, r2, c2));
            if (a < 1024.0f) {
                l = (a * l) * 0.0009765625f;
            }
            view.set(z, r, c, storeRounded(a + (z == kRed ? 0.5f : 0.25f) * l, maxValue));
        });
    }

    // Red at the blue sites and blue at the red sites, from the four diagonal samples; blue gets
    // half the correction of red.
    __device__ void third(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const int32_t z = x == kRed ? kBlue : kRed;
        const float a = static_cast<float>(diagonalSum(view, z, r, c) + 2) * 0.25f;
        float l = static_cast<float>(diagonalCurvature(view, r, c));
        if (z == kBlue) {
            l = l * 0.5f;
        }
        if (a < 1024.0f) {
            l = (a * l) * 0.0009765625f;
        }
        view.set(z, r, c, storeRounded(a + 0.25f * l, maxValue));
    }

    // The detail gain of a colour whose smoothed value differs by `difference` from green's.
    static __device__ __forceinline__ int32_t chromaGain(int32_t difference)
    {
        return difference < 256 ? 256 : (difference <= 512 ? 512 - difference : 0);
    }

    // The planes smoothed by a 1-2-1 kernel in both directions, with the green detail added back.
    __device__ float3 pixel(const TileView& view, int32_t r, int32_t c) const
    {
        const auto smooth = [&](int32_t p) {
            return (view.at(p, r - 1, c - 1) + 2 * view.at(p, r - 1, c) + view.at(p, r - 1, c + 1) +
                    2 * view.at(p, r, c - 1) + 4 * view.at(p, r, c) + 2 * view.at(p, r, c + 1) +
                    view.at(p, r + 1, c - 1) + 2 * view.at(p, r + 1, c) + view.at(p, r + 1, c + 1) + 8) /
                   16;
        };
        const int32_t red = smooth(kRed);
        const int32_t green = smooth(kGreen);
        const int32_t blue = smooth(kBlue);
        const int32_t detail = view.at(kGreen, r, c) - green;
        const int32_t redGain = chromaGain(abs(red - green));
        const int32_t blueGain = chromaGain(abs(blue - green));
        return make_float3(
            roundOutput(static_cast<float>(red) + static_cast<float>(detail * redGain) * 0.00390625f, maxValue),
            roundOutput(static_cast<float>(green) + static_cast<float>(detail), maxValue),
            roundOutput(static_cast<float>(blue) + 0.5f * (static_cast<float>(detail * blueGain) * 0.00390625f),
                        maxValue));
    }
};

} // namespace

template <int... kPhase>
__global__ void vemo5HwKernel(const uint16_t* input, int32_t overscanX, int32_t overscanY, int32_t inputPitch,
                              float* output, int32_t outputPitch, int32_t width, int32_t height, int32_t rowsPerBlock,
                              int32_t maxSignalValue, int32_t storedWidth, int32_t storedHeight)
{
    Vemo5HwStages<BayerSites<kPhase...>> stages{maxSignalValue};
    QIS_SHARED(TileMemory, memory);
    runDemosaicTile<BayerSites<kPhase...>>(input, overscanX, overscanY, inputPitch, output, outputPitch, width, height,
                                           rowsPerBlock, storedWidth, storedHeight, memory, stages);
}

void launchVemo5Hw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream)
{
    launchDemosaic(
        []<int... kPhase>(CfaPhase<kPhase...>) { return vemo5HwKernel<kPhase...>; }, config,
        demosaicLaunchGeometry(config), input, inputPitch, output, outputPitch, stream);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
