// Hand cases of the two vemo5 demosaicing kernels, through their launch functions on tight device
// buffers: flat fields, an edge and the detail gains. DemosaicKernelsTest compares both with the
// whole-picture CPU reference and holds the gradient classes of both families.
#include "DemosaicKernelTestSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "Vemo5Reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;

using namespace TestSupport;

enum class Variant { Hardware, Software };

// A picture whose output, without the overscan of 6 on each side, is width x height, with
// sharpness 100 for all three colours.
DebayerLaunchConfig pictureConfig(int32_t pattern, int32_t width, int32_t height, int32_t maxSignalValue)
{
    DebayerLaunchConfig config = TestSupport::demosaicPictureConfig(pattern, width, height, maxSignalValue);
    config.sharpnessRed = 100;
    config.sharpnessGreen = 100;
    config.sharpnessBlue = 100;
    return config;
}

// The kernel's output on tight device buffers.
std::vector<float> runKernel(Variant variant, const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    return TestSupport::runDemosaicLaunch(variant == Variant::Hardware ? launchVemo5Hw : launchVemo5Sw, config,
                                          samples);
}

class Vemo5HandCasesTest : public GpuTest {};

TEST_F(Vemo5HandCasesTest, AFlatFieldStaysFlatInTheSoftwareVariantWhateverTheSharpness)
{
    const uint32_t sharpness[][3] = {{0, 0, 0}, {100, 100, 50}, {250, 30, 100}};
    for (const uint16_t level : {uint16_t{7}, uint16_t{4095}}) {
        for (const auto& gains : sharpness) {
            SCOPED_TRACE(::testing::Message()
                         << "level " << level << ", sharpness " << gains[0] << ", " << gains[1] << ", " << gains[2]);
            DebayerLaunchConfig config = pictureConfig(2, kHandWidth, kHandHeight, 4095);
            config.sharpnessRed = gains[0];
            config.sharpnessGreen = gains[1];
            config.sharpnessBlue = gains[2];
            const std::vector<float> output =
                runKernel(Variant::Software, config, std::vector<uint16_t>(sampleCount(config), level));
            EXPECT_EQ(output, std::vector<float>(output.size(), static_cast<float>(level)));
        }
    }
}

TEST_F(Vemo5HandCasesTest, AFlatFieldGainsHalfAUnitTwiceInTheHardwareVariant)
{
    // The green of the first stage and the values of the third are stored one above the level,
    // those of the second stage at it.
    for (const int32_t pattern : {0, 3}) {
        for (const uint16_t level : {uint16_t{100}, uint16_t{3000}}) {
            SCOPED_TRACE(::testing::Message() << "pattern " << pattern << ", level " << level);
            const DebayerLaunchConfig config = pictureConfig(pattern, kHandWidth, kHandHeight, 4095);
            const std::vector<uint16_t> samples(sampleCount(config), level);
            const std::vector<float> output = runKernel(Variant::Hardware, config, samples);
            const TestSupport::Vemo5Reference sites(config, samples);
            const auto v = static_cast<float>(level);
            for (int32_t r = 6; r < 6 + kHandHeight; ++r) {
                for (int32_t c = 6; c < 6 + kHandWidth; ++c) {
                    const std::array<float, 3> expected = sites.colourAt(r, c) == TestSupport::Vemo5Reference::Green
                                                              ? std::array<float, 3>{v - 1, v, v}
                                                              : std::array<float, 3>{v, v + 1, v};
                    ASSERT_EQ(pixelAt(output, r, c), expected) << "at " << r << ", " << c;
                }
            }
        }
    }
}

TEST_F(Vemo5HandCasesTest, NextToAVerticalEdgeTheHardwareGreenFollowsTheVerticalEstimate)
{
    // Columns up to 67 hold 1000, the others 9000. At the red sites of column 67 (grbg: even
    // rows) V is 0 and H at least 1024, so the weight of the horizontal estimate is at most 2446.
    const DebayerLaunchConfig config = pictureConfig(0, kHandWidth, kHandHeight, 65535);
    std::vector<uint16_t> samples(sampleCount(config));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = i % config.storedWidth <= 67 ? 1000 : 9000;
    }
    const std::vector<float> output = runKernel(Variant::Hardware, config, samples);
    const float eV = 1000.5f;
    const float eH = 5000.5f + (2000.0f - 1000.0f - 9000.0f) * 0.125f;
    for (int32_t r = 6; r < 6 + kHandHeight; r += 2) {
        const float green = pixelAt(output, r, 67)[1];
        EXPECT_GE(green, 1001.0f) << "row " << r;
        EXPECT_LE(green, std::trunc(eV + 2446.0f * 0x1p-15f * (eH - eV) + 0.5f)) << "row " << r;
    }
}

TEST_F(Vemo5HandCasesTest, WithoutSharpnessTheSoftwareOutputIsTheBoxMeanOfThePlanes)
{
    DebayerLaunchConfig config = pictureConfig(1, kHandWidth, kHandHeight, 4095);
    config.sharpnessRed = 0;
    config.sharpnessGreen = 0;
    config.sharpnessBlue = 0;
    const std::vector<uint16_t> samples = randomMosaic(config, 4095, false, 99);
    TestSupport::Vemo5Reference reference(config, samples);
    reference.software(0.0f, 0.0f, 0.0f);
    const std::vector<float> output = runKernel(Variant::Software, config, samples);
    for (int32_t r = 6; r < 6 + kHandHeight; ++r) {
        for (int32_t c = 6; c < 6 + kHandWidth; ++c) {
            std::array<float, 3> mean{};
            for (int32_t p = 0; p < 3; ++p) {
                int32_t sum = 0;
                for (int32_t i = -1; i <= 1; ++i) {
                    for (int32_t j = -1; j <= 1; ++j) {
                        sum += reference.plane(p, r + i, c + j);
                    }
                }
                mean[p] = static_cast<float>(sum / 9);
            }
            ASSERT_EQ(pixelAt(output, r, c), mean) << "at " << r << ", " << c;
        }
    }
}

TEST_F(Vemo5HandCasesTest, TheHardwareCorrectionAtGreenSitesIsHalvedWhereTheNeighboursAverage512)
{
    // An rggb mosaic of 512 with a brighter green at (10, 67), whose red neighbours (10, 66) and
    // (10, 68) average 512 with the half unit: 511 and 512.
    const DebayerLaunchConfig config = pictureConfig(2, kHandWidth, kHandHeight, 4095);
    std::vector<uint16_t> samples(sampleCount(config), 512);
    samples[10 * static_cast<size_t>(config.storedWidth) + 66] = 511;
    samples[10 * static_cast<size_t>(config.storedWidth) + 67] = 600;
    TestSupport::Vemo5Reference reference(config, samples);
    const std::vector<float> expected = reference.hardware();
    constexpr auto kGreen = TestSupport::Vemo5Reference::Green;
    const auto l = static_cast<float>(2 * 600 - reference.plane(kGreen, 10, 66) - reference.plane(kGreen, 10, 68));
    const auto halved = static_cast<int32_t>(std::trunc(512.0f + 0.5f * (512.0f * l * 0x1p-10f) + 0.5f));
    ASSERT_NE(halved, static_cast<int32_t>(std::trunc(512.0f + 0.5f * l + 0.5f)));
    EXPECT_EQ(reference.plane(TestSupport::Vemo5Reference::Red, 10, 67), halved);
    EXPECT_TRUE(sameValues(runKernel(Variant::Hardware, config, samples), expected));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
