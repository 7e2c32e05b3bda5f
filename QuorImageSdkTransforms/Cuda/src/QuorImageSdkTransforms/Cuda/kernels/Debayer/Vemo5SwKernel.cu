#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunchGeometry.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicKernel.cuh"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DemosaicTile.cuh"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::Debayer {

namespace {

using namespace Demosaic;

// The weight of the horizontal estimate for the horizontal and vertical gradient measures a and
// b: b^3 / (a^3 + b^3), in the form that keeps the terms small.
__device__ __forceinline__ float cubicWeight(float a, float b)
{
    return b * b * b / (((a - b) * (a - b) + a * b) * (a + b));
}

// x limited to 0 .. 1.
__device__ __forceinline__ float unitInterval(float x)
{
    return fminf(fmaxf(x, 0.0f), 1.0f);
}

// The stages of the software variant: weights computed from finer gradients, corrections that
// fade in the dark and near saturated chroma, and the three detail gains.
template <typename Sites>
struct Vemo5SwStages {
    int32_t maxValue;
    float sharpnessRed;
    float sharpnessGreen;
    float sharpnessBlue;

    // An estimate from the greens g1, g2 beside the site and the site colour's samples x1, x2 two
    // positions away; the correction fades where the greens stray from the site colour's level.
    __device__ __forceinline__ float greenEstimate(int32_t g1, int32_t g2, int32_t x, int32_t x1, int32_t x2) const
    {
        const float a = static_cast<float>(g1 + g2) * 0.5f;
        const float t = a - 0.25f * static_cast<float>(x1 + 2 * x + x2);
        const float f = unitInterval(1.0f + (255.0f - fabsf(t)) / 256.0f);
        return limitTo(a + (static_cast<float>(2 * x - x1 - x2) * 0.125f) * f, maxValue);
    }

    // Green at the red and blue sites, weighted by 15-term gradients over all three colours.
    __device__ void first(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const int32_t y = x == kRed ? kBlue : kRed;
        const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
        const auto X = [&](int32_t i, int32_t j) { return view.at(x, r + i, c + j); };
        const auto Y = [&](int32_t i, int32_t j) { return view.at(y, r + i, c + j); };
        const Directions greenSums = greenGradients(view, r, c);
        int32_t h = greenSums.horizontal;
        int32_t v = greenSums.vertical;
        for (int32_t i = -2; i <= 2; i += 2) {
            h += abs(X(i, -2) - X(i, 0)) + abs(X(i, 0) - X(i, 2));
            v += abs(X(-2, i) - X(0, i)) + abs(X(0, i) - X(2, i));
        }
        for (int32_t i = -1; i <= 1; i += 2) {
            h += abs(Y(i, -1) - Y(i, 1));
            v += abs(Y(-1, i) - Y(1, i));
        }
        const float w = cubicWeight(static_cast<float>(h / 16 + 1), static_cast<float>(v / 16 + 1));
        const float eH = greenEstimate(G(0, -1), G(0, 1), X(0, 0), X(0, -2), X(0, 2));
        const float eV = greenEstimate(G(-1, 0), G(1, 0), X(0, 0), X(-2, 0), X(2, 0));
        view.set(kGreen, r, c, storeRounded(eV + w * (eH - eV), maxValue));
    }

    // Red at the blue sites and blue at the red sites, from the four diagonal samples; the
    // correction fades in the dark, and blue gets half of red's.
    __device__ void second(const TileView& view, int32_t r, int32_t c) const
    {
        const int32_t x = Sites::colourAt(r, c);
        if (x == kGreen) {
            return;
        }
        const int32_t z = x == kRed ? kBlue : kRed;
        const float a = static_cast<float>(diagonalSum(view, z, r, c)) * 0.25f;
        const auto l = static_cast<float>(diagonalCurvature(view, r, c));
        const float f = unitInterval((a - 255.0f) / 384.0f);
        view.set(z, r, c, storeTruncated((a + 0.5f) + (l * (z == kRed ? 0.25f : 0.125f)) * f, maxValue));
    }

    // Red and blue at the green sites, between a horizontal and a vertical estimate weighted by
    // the gradients of the full green plane.
    __device__ void third(const TileView& view, int32_t r, int32_t c) const
    {
        if (Sites::colourAt(r, c) != kGreen) {
            return;
        }
        const auto G = [&](int32_t i, int32_t j) { return view.at(kGreen, r + i, c + j); };
        const int32_t h = abs(G(-1, -1) - G(-1, 1)) + 2 * abs(G(0, -1) - G(0, 1)) + abs(G(1, -1) - G(1, 1));
        const int32_t v = abs(G(-1, -1) - G(1, -1)) + 2 * abs(G(-1, 0) - G(1, 0)) + abs(G(-1, 1) - G(1, 1));
        const float w = cubicWeight(static_cast<float>(h) * 0.25f + 1.0f, static_cast<float>(v) * 0.25f + 1.0f);
        for (int32_t z = kRed; z <= kBlue; z += kBlue - kRed) {
            const auto estimate = [&](int32_t i, int32_t j) {
                const float a = static_cast<float>(view.at(z, r - i, c - j) + view.at(z, r + i, c + j)) * 0.5f;
                const float l = static_cast<float>(2 * G(0, 0) - G(-i, -j) - G(i, j)) * 0.5f;
                return limitTo(a + l * unitInterval((a - 255.0f) / 384.0f), maxValue);
            };
            const float eH = estimate(0, 1);
            const float eV = estimate(1, 0);
            view.set(z, r, c, storeTruncated((eV + 0.5f) + w * (eH - eV), maxValue));
        }
    }

    // The detail gain of a colour whose 3x3 mean differs by `difference` from green's.
    static __device__ __forceinline__ float chromaGain(int32_t difference)
    {
        return unitInterval(1.0f + (255.0f - (static_cast<float>(difference) + 0.5f)) / 256.0f);
    }

    // The 3x3 means of the planes with the green detail added back by the sharpness of each colour.
    __device__ float3 pixel(const TileView& view, int32_t r, int32_t c) const
    {
        const auto mean = [&](int32_t p) {
            int32_t sum = 0;
            for (int32_t i = -1; i <= 1; ++i) {
                for (int32_t j = -1; j <= 1; ++j) {
                    sum += view.at(p, r + i, c + j);
                }
            }
            return sum / 9;
        };
        const int32_t red = mean(kRed);
        const int32_t green = mean(kGreen);
        const int32_t blue = mean(kBlue);
        const auto detail = static_cast<float>(view.at(kGreen, r, c) - green);
        const float redGain = chromaGain(abs(red - green));
        const float blueGain = chromaGain(abs(blue - green));
        return make_float3(roundOutput(static_cast<float>(red) + (detail * redGain) * sharpnessRed, maxValue),
                           roundOutput(static_cast<float>(green) + detail * sharpnessGreen, maxValue),
                           roundOutput(static_cast<float>(blue) + (detail * blueGain) * sharpnessBlue, maxValue));
    }
};

} // namespace

template <int... kPhase>
__global__ void vemo5SwKernel(const uint16_t* input, int32_t overscanX, int32_t overscanY, uint64_t inputPitch,
                              float* output, uint64_t outputPitch, int32_t width, int32_t height, int32_t rowsPerBlock,
                              float sharpnessRed, float sharpnessGreen, float sharpnessBlue, int32_t maxSignalValue,
                              int32_t storedWidth, int32_t storedHeight)
{
    Vemo5SwStages<BayerSites<kPhase...>> stages{maxSignalValue, sharpnessRed, sharpnessGreen, sharpnessBlue};
    QIS_SHARED(TileMemory, memory);
    runDemosaicTile<BayerSites<kPhase...>>(input, overscanX, overscanY, inputPitch, output, outputPitch, width, height,
                                           rowsPerBlock, storedWidth, storedHeight, memory, stages);
}

void launchVemo5Sw(const Common::Debayer::DebayerLaunchConfig& config, const uint16_t* input, uint64_t inputPitch,
                   float* output, uint64_t outputPitch, cudaStream_t stream)
{
    const DemosaicLaunchGeometry geometry = demosaicLaunchGeometry(config);
    launchDemosaic(
        []<int... kPhase>(CfaPhase<kPhase...>) { return vemo5SwKernel<kPhase...>; }, config, geometry, input,
        inputPitch, output, outputPitch, stream, geometry.sharpnessRed, geometry.sharpnessGreen,
        geometry.sharpnessBlue);
}

} // namespace QuorImageSdkTransforms::Cuda::Debayer
