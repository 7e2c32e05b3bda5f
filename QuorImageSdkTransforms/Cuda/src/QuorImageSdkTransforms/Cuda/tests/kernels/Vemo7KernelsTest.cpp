// Hand cases of the two vemo7 demosaicing kernels, through their launch functions on tight device
// buffers: flat fields, raw samples above the limit, equal gradients, the red edge gain and a
// diagonal edge. DemosaicKernelsTest compares both with the whole-picture CPU reference and holds
// the gradient classes of both families.
#include "DemosaicKernelTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "Vemo7Reference.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;

using namespace TestSupport;

enum class Variant { Hardware, Software };

const char* variantName(Variant variant)
{
    return variant == Variant::Hardware ? "Hw" : "Sw";
}

// The variant's name, so that the test's name stays the same from build to build.
void PrintTo(Variant variant, std::ostream* out)
{
    *out << variantName(variant);
}

// The kernel's output on tight device buffers.
std::vector<float> runKernel(Variant variant, const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return TestSupport::runDemosaicLaunch(variant == Variant::Hardware ? launchVemo7Hw : launchVemo7Sw, config,
                                          samples);
}

class Vemo7HandCasesTest : public GpuTest, public ::testing::WithParamInterface<Variant> {
protected:
    // A hand-case mosaic of `level` everywhere.
    static std::vector<uint16_t> flat(const DebayerLaunchConfig& config, uint16_t level)
    {
        return std::vector<uint16_t>(static_cast<size_t>(config.storedWidth) * config.storedHeight, level);
    }
};

TEST_P(Vemo7HandCasesTest, AFlatFieldStaysFlat)
{
    for (const int32_t pattern : {0, 3}) {
        for (const uint16_t level : {uint16_t{0}, uint16_t{7}, uint16_t{1500}, uint16_t{4095}}) {
            SCOPED_TRACE(::testing::Message() << "pattern " << pattern << ", level " << level);
            const DebayerLaunchConfig config = demosaicPictureConfig(pattern, kHandWidth, kHandHeight, 4095);
            const std::vector<float> output = runKernel(GetParam(), config, flat(config, level));
            EXPECT_EQ(output, std::vector<float>(output.size(), static_cast<float>(level)));
        }
    }
}

TEST_P(Vemo7HandCasesTest, ARawGreenAboveTheLimitReachesTheOutputWhileRedAndBlueStayWithin)
{
    const DebayerLaunchConfig config = demosaicPictureConfig(1, kHandWidth, kHandHeight, 4095);
    std::vector<uint16_t> samples = randomMosaic(config, 4095, false, 5);
    const Vemo7Reference sites(config, samples);
    std::vector<std::array<int32_t, 2>> bright;
    for (int32_t r = 7; r < 6 + kHandHeight; r += 3) {
        for (int32_t c = 8; c < 6 + kHandWidth; c += 7) {
            const int32_t green = sites.colourAt(r, c) == Vemo7Reference::Green ? c : c + 1;
            sampleAt(config, samples, r, green) = static_cast<uint16_t>(60000 + green);
            bright.push_back({r, green});
        }
    }
    const std::vector<float> output = runKernel(GetParam(), config, samples);
    for (const auto& [r, c] : bright) {
        EXPECT_EQ(pixelAt(output, r, c)[1], static_cast<float>(60000 + c)) << "at " << r << ", " << c;
    }
    for (size_t i = 0; i < output.size(); i += 3) {
        ASSERT_LE(output[i], 4095.0f) << "pixel " << i / 3;
        ASSERT_LE(output[i + 2], 4095.0f) << "pixel " << i / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, Vemo7HandCasesTest, ::testing::Values(Variant::Hardware, Variant::Software),
                         [](const ::testing::TestParamInfo<Variant>& info) { return variantName(info.param); });

TEST_F(Vemo7HandCasesTest, EqualGradientsSplitTheEstimatesByTableOrByRoundingHalfAwayFromZero)
{
    // A black rggb mosaic with one green of 1 above the red site (10, 66): H = V = 2, eH = 0 and
    // eV = (1 + 0 + 1) >> 1 = 1. The table weight is 16384, so Hw stores 1 + rnd(-1 / 2) = 0; Sw
    // weighs both by one half and rounds 0.5 up to 1. The output green of a red site is that green.
    const DebayerLaunchConfig config = demosaicPictureConfig(2, kHandWidth, kHandHeight, 4095);
    std::vector<uint16_t> samples = flat(config, 0);
    sampleAt(config, samples, 9, 66) = 1;
    EXPECT_EQ(pixelAt(runKernel(Variant::Hardware, config, samples), 10, 66)[1], 0.0f);
    EXPECT_EQ(pixelAt(runKernel(Variant::Software, config, samples), 10, 66)[1], 1.0f);
}

TEST_F(Vemo7HandCasesTest, RedAtGreenSitesGainsByHowFarRedStraysFromGreen)
{
    // An rggb mosaic: greens of 2000 with a brighter one at the site (10, 67), blues of 2000 and
    // reds of rho, the right neighbour (10, 68) one above. Both red neighbours get the same green
    // gamma in the first stage (the red samples are flat enough to add nothing), so
    // e = |rho - gamma| + |rho + plus - gamma| is set by rho.
    const DebayerLaunchConfig config = demosaicPictureConfig(2, kHandWidth, kHandHeight, 4095);
    const auto mosaic = [&](int32_t rho, int32_t plus) {
        std::vector<uint16_t> samples = flat(config, 2000);
        for (int32_t r = 0; r < config.storedHeight; r += 2) {
            for (int32_t c = 0; c < config.storedWidth; c += 2) {
                sampleAt(config, samples, r, c) = static_cast<uint16_t>(rho);
            }
        }
        sampleAt(config, samples, 10, 67) = 2301;
        sampleAt(config, samples, 10, 68) = static_cast<uint16_t>(rho + plus);
        return samples;
    };
    Vemo7Reference probe(config, mosaic(1500, 0));
    probe.hardware();
    const int32_t gamma = probe.plane(Vemo7Reference::Green, 10, 66);
    ASSERT_EQ(probe.plane(Vemo7Reference::Green, 10, 68), gamma);

    struct Case {
        int32_t e;
        int32_t numerator; // the gain in halves
    };
    for (const Case& k : {Case{255, 4}, Case{384, 3}, Case{512, 2}}) {
        SCOPED_TRACE(::testing::Message() << "e " << k.e);
        const int32_t plus = k.e % 2;
        const int32_t rho = gamma + k.e / 2;
        const std::vector<uint16_t> samples = mosaic(rho, plus);
        Vemo7Reference reference(config, samples);
        const std::vector<float> expected = reference.hardware();
        ASSERT_EQ(reference.plane(Vemo7Reference::Green, 10, 66), gamma);
        ASSERT_EQ(reference.plane(Vemo7Reference::Green, 10, 68), gamma);
        const int32_t correction = Vemo7Reference::rnd(2 * 2301 - 2 * gamma, 2);
        ASSERT_EQ(correction % 2, 1) << "an odd correction shows the rounding of 1.5";
        const int32_t a = (2 * rho + plus + 1) >> 1;
        EXPECT_EQ(reference.plane(Vemo7Reference::Red, 10, 67), a + Vemo7Reference::rnd(k.numerator * correction, 1));
        EXPECT_TRUE(sameValues(runKernel(Variant::Hardware, config, samples), expected));
    }
}

TEST_F(Vemo7HandCasesTest, TheSoftwareVariantTakesTheMissingColourAlongADiagonalEdge)
{
    // A grey bggr mosaic with an edge from top left to bottom right: 2000 on the diagonal through
    // the red site (9, 65), 3000 above it and 1400 below. There the colours change least along the
    // edge (g1 = 0, g2 large), so blue comes from its two samples on the edge; the four-sample
    // average of the hardware variant is lifted by the bright side.
    const DebayerLaunchConfig config = demosaicPictureConfig(3, kHandWidth, kHandHeight, 4095);
    std::vector<uint16_t> samples = flat(config, 0);
    for (int32_t r = 0; r < config.storedHeight; ++r) {
        for (int32_t c = 0; c < config.storedWidth; ++c) {
            const int32_t side = (c - r) - (65 - 9);
            sampleAt(config, samples, r, c) = static_cast<uint16_t>(side > 0 ? 3000 : (side < 0 ? 1400 : 2000));
        }
    }
    Vemo7Reference software(config, samples);
    const std::vector<float> expected = software.software();
    ASSERT_EQ(software.colourAt(9, 65), Vemo7Reference::Red);
    EXPECT_EQ(software.plane(Vemo7Reference::Blue, 9, 65), 2000);
    Vemo7Reference hardware(config, samples);
    hardware.hardware();
    EXPECT_GT(hardware.plane(Vemo7Reference::Blue, 9, 65), 2050);
    EXPECT_TRUE(sameValues(runKernel(Variant::Software, config, samples), expected));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
