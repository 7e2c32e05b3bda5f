// The proxy and monochrome kernels through their launch functions, against the CPU reference,
// on tight device buffers: a read or write outside them is an error under AddressSanitizer.
#include "DebayerReference.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using Common::Debayer::DebayerLaunchConfig;
using Common::Debayer::DebayerProxyWeights;
using Common::Debayer::makeDebayerProxyWeights;

class DebayerKernelsTest : public GpuTest {};

// Overscan 6 on each side leaves 82 - 12 = 70 by 17 - 12 = 5 output samples.
TEST_F(DebayerKernelsTest, TheMonochromeConversionCopiesEverySampleExactly)
{
    // 70 x 5 output samples: neither a multiple of the 64 x 2 block.
    DebayerLaunchConfig config;
    config.storedWidth = 82;
    config.storedHeight = 17;
    config.overscanX = 6;
    config.overscanY = 6;
    const std::vector<uint16_t> samples = TestSupport::mosaicSamples(82, 17);
    DeviceBuffer<uint16_t> input(samples);
    // Exactly 70 x 5 floats, so any write past the last sample leaves the allocation.
    DeviceBuffer<float> output(70 * 5);

    // Pitches are in bytes: 82 uint16 samples take 164, and 70 floats take 280.
    launchU16toF32(config, input.get(), 82 * 2, output.get(), 70 * 4, nullptr);
    ASSERT_CUDA_OK(cudaGetLastError());
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    EXPECT_EQ(output.download(), TestSupport::referenceMonochrome(config, samples));
}

// A 13 x 9 window folds into ceil(13/4) = 4 by ceil(9/4) = 3 proxy pixels. The last block column
// and row are partial, so they must not read past the window's samples.
TEST_F(DebayerKernelsTest, TheProxyFoldsEachBlockAndStaysInsideTheStoredPicture)
{
    struct Window {
        const char* name;
        int32_t storedWidth, storedHeight;
        int32_t overscanX, overscanY;
    };
    // A 13 x 9 display window (not a multiple of 4) at different places.
    const Window windows[] = {
        {"inside, touching the right and bottom edges", 20, 14, 4, 2},
        {"past the right and bottom edges", 16, 10, 2, 0},
        {"the whole stored picture", 14, 10, 0, 0},
        {"at offsets at the end of the 32-bit range", 14, 10, 2147483646, 2147483640},
    };
    // Patterns 0 to 3 are the four mosaics. Each pattern's weight tables are uploaded once and
    // used for every window.
    for (int32_t pattern = 0; pattern < 4; ++pattern) {
        const DebayerProxyWeights weights = makeDebayerProxyWeights(static_cast<Common::CfaPattern>(pattern));
        DeviceBuffer<float> red(std::vector<float>(weights.red.begin(), weights.red.end()));
        DeviceBuffer<float> green(std::vector<float>(weights.green.begin(), weights.green.end()));
        DeviceBuffer<float> blue(std::vector<float>(weights.blue.begin(), weights.blue.end()));
        for (const Window& window : windows) {
            SCOPED_TRACE(::testing::Message() << "pattern " << pattern << ", " << window.name);
            DebayerLaunchConfig config;
            config.storedWidth = window.storedWidth;
            config.storedHeight = window.storedHeight;
            config.displayWidth = 13;
            config.displayHeight = 9;
            config.overscanX = window.overscanX;
            config.overscanY = window.overscanY;
            config.cfaPattern = pattern;
            const std::vector<uint16_t> samples = TestSupport::mosaicSamples(window.storedWidth, window.storedHeight);
            DeviceBuffer<uint16_t> input(samples);
            // 4 x 3 pixels of three floats.
            DeviceBuffer<float> output(4 * 3 * 3);

            // The input pitch is widened to 64 bits before the byte multiply. The output pitch, 4
            // x 12 bytes, is four pixels of three floats.
            launchFastProxy(config, input.get(), uint64_t(window.storedWidth) * 2, output.get(), 4 * 12, red.get(),
                            green.get(), blue.get(), nullptr);
            ASSERT_CUDA_OK(cudaGetLastError());
            ASSERT_CUDA_OK(cudaDeviceSynchronize());
            EXPECT_EQ(output.download(), TestSupport::referenceProxy(config, weights, samples));
        }
    }
}

// An 8 x 8 mosaic of 1000 gives 2 x 2 proxy pixels, and every channel must come back at 1000.
TEST_F(DebayerKernelsTest, AFlatMosaicKeepsItsLevelInEveryChannel)
{
    DebayerLaunchConfig config;
    config.storedWidth = 8;
    config.storedHeight = 8;
    config.displayWidth = 8;
    config.displayHeight = 8;
    const DebayerProxyWeights weights = makeDebayerProxyWeights(Common::CfaPatternRggb);
    DeviceBuffer<float> red(std::vector<float>(weights.red.begin(), weights.red.end()));
    DeviceBuffer<float> green(std::vector<float>(weights.green.begin(), weights.green.end()));
    DeviceBuffer<float> blue(std::vector<float>(weights.blue.begin(), weights.blue.end()));
    DeviceBuffer<uint16_t> input(std::vector<uint16_t>(64, 1000));
    DeviceBuffer<float> output(2 * 2 * 3);
    // 16 bytes are 8 uint16 samples, and 24 bytes are two pixels of three floats.
    launchFastProxy(config, input.get(), 16, output.get(), 24, red.get(), green.get(), blue.get(), nullptr);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    for (const float value : output.download()) {
        EXPECT_NEAR(value, 1000.0f, 1e-3f);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
