// The two vemo7 demosaicing kernels through their launch functions against the whole-picture CPU
// reference, bit for bit, on tight device buffers (a read or write outside them is an error under
// AddressSanitizer), at sizes that leave a partial tile and a partial last strip.
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "Vemo7Reference.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;

enum class Variant { Hardware, Software };

// A picture whose output, without the overscan of 6 on each side, is width x height.
DebayerLaunchConfig pictureConfig(int32_t pattern, int32_t width, int32_t height, int32_t maxSignalValue)
{
    DebayerLaunchConfig config;
    config.storedWidth = width + 12;
    config.storedHeight = height + 12;
    config.displayWidth = width;
    config.displayHeight = height;
    config.overscanX = 6;
    config.overscanY = 6;
    config.maxSignalValue = maxSignalValue;
    config.cfaPattern = pattern;
    return config;
}

// Random samples up to maxValue; with `aboveMax`, one in twenty anywhere up to 65535.
std::vector<uint16_t> randomMosaic(const DebayerLaunchConfig& config, int32_t maxValue, bool aboveMax, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> value(0, maxValue);
    std::uniform_int_distribution<int32_t> any(0, 65535);
    std::uniform_int_distribution<int32_t> draw(0, 19);
    std::vector<uint16_t> samples(static_cast<size_t>(config.storedWidth) * config.storedHeight);
    for (uint16_t& sample : samples) {
        sample = static_cast<uint16_t>(aboveMax && draw(random) == 0 ? any(random) : value(random));
    }
    return samples;
}

// The kernel's output on a tight output buffer (pitch = row bytes) from a tight input buffer.
std::vector<float> runKernel(Variant variant, const DebayerLaunchConfig& config, const std::vector<uint16_t>& samples)
{
    const int32_t width = config.storedWidth - 2 * config.overscanX;
    const int32_t height = config.storedHeight - 2 * config.overscanY;
    DeviceBuffer<uint16_t> input(samples);
    DeviceBuffer<float> output(static_cast<size_t>(width) * height * 3);
    const auto inputPitch = static_cast<uint64_t>(config.storedWidth) * sizeof(uint16_t);
    const auto outputPitch = static_cast<uint64_t>(width) * 3 * sizeof(float);
    if (variant == Variant::Hardware) {
        launchVemo7Hw(config, input.get(), inputPitch, output.get(), outputPitch, nullptr);
    } else {
        launchVemo7Sw(config, input.get(), inputPitch, output.get(), outputPitch, nullptr);
    }
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    return output.download();
}

std::vector<float> runReference(Variant variant, const DebayerLaunchConfig& config,
                                const std::vector<uint16_t>& samples)
{
    TestSupport::Vemo7Reference reference(config, samples);
    return variant == Variant::Hardware ? reference.hardware() : reference.software();
}

// Equal, value for value; the pictures are long, so only the first difference is reported.
::testing::AssertionResult sameValues(const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << actual.size() << " values instead of " << expected.size();
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure()
                   << "pixel " << i / 3 << ", channel " << i % 3 << ": " << actual[i] << " instead of " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

class Vemo7KernelsTest : public GpuTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(Vemo7KernelsTest, EveryPatternMatchesTheWholePictureReference)
{
    struct Case {
        int32_t pattern;
        int32_t width, height;
        int32_t maxSignalValue;
    };
    // 128 x 98: one full tile plus 6 columns, strips of 6 rows and a last strip of 2 (34 blocks);
    // 130 x 10: strips of 2 rows (10 blocks); 10 x 4: a window far wider than the picture, whose
    // loads would pass the end of the buffer unless they are kept inside the stored picture. With
    // M 4095 some raw samples lie above M.
    const Case cases[] = {
        {0, 128, 98, 4095},  {0, 130, 10, 65535}, {1, 128, 98, 65535}, {1, 130, 10, 4095}, {2, 128, 98, 4095},
        {2, 130, 10, 65535}, {3, 128, 98, 65535}, {3, 130, 10, 4095},  {3, 10, 4, 4095},
    };
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "pattern " << c.pattern << ", " << c.width << " x " << c.height << ", M " << c.maxSignalValue);
        const DebayerLaunchConfig config = pictureConfig(c.pattern, c.width, c.height, c.maxSignalValue);
        const std::vector<uint16_t> samples = randomMosaic(config, c.maxSignalValue, c.maxSignalValue == 4095, seed++);
        EXPECT_TRUE(sameValues(runKernel(GetParam(), config, samples), runReference(GetParam(), config, samples)));
    }
}

INSTANTIATE_TEST_SUITE_P(BothVariants, Vemo7KernelsTest, ::testing::Values(Variant::Hardware, Variant::Software),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return info.param == Variant::Hardware ? "Hw" : "Sw";
                         });

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
