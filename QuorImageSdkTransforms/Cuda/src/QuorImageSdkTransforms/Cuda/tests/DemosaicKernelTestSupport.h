// What the vemo5 and vemo7 kernel tests share: pictures with an overscan of 6 on each side,
// random mosaics, a launch on tight device buffers and a bit-for-bit comparison of the outputs.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Cuda/kernels/Debayer/DebayerLaunch.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace TestSupport {

// A picture whose output, without the overscan of 6 on each side, is width x height.
inline QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig
demosaicPictureConfig(int32_t pattern, int32_t width, int32_t height, int32_t maxSignalValue)
{
    QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig config;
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

inline size_t sampleCount(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config)
{
    return static_cast<size_t>(config.storedWidth) * static_cast<size_t>(config.storedHeight);
}

// Random samples up to maxValue; with `aboveMax`, one in twenty anywhere up to 65535.
inline std::vector<uint16_t> randomMosaic(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                                          int32_t maxValue, bool aboveMax, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> value(0, maxValue);
    std::uniform_int_distribution<int32_t> any(0, 65535);
    std::uniform_int_distribution<int32_t> draw(0, 19);
    std::vector<uint16_t> samples(sampleCount(config));
    for (uint16_t& sample : samples) {
        sample = static_cast<uint16_t>(aboveMax && draw(random) == 0 ? any(random) : value(random));
    }
    return samples;
}

// The output of launch on a tight output buffer (pitch = row bytes) from a tight input buffer.
inline std::vector<float> runDemosaicLaunch(QuorImageSdkTransforms::Cuda::Debayer::DebayerLaunch launch,
                                            const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                                            const std::vector<uint16_t>& samples)
{
    const int32_t width = config.storedWidth - 2 * config.overscanX;
    const int32_t height = config.storedHeight - 2 * config.overscanY;
    DeviceBuffer<uint16_t> input(samples);
    DeviceBuffer<float> output(static_cast<size_t>(width) * height * 3);
    const auto inputPitch = static_cast<uint64_t>(config.storedWidth) * sizeof(uint16_t);
    const auto outputPitch = static_cast<uint64_t>(width) * 3 * sizeof(float);
    launch(config, input.get(), inputPitch, output.get(), outputPitch, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaSuccess);
    return output.download();
}

// Equal, value for value; the pictures are long, so only the first difference is reported.
inline ::testing::AssertionResult sameValues(const std::vector<float>& actual, const std::vector<float>& expected)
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

// The output pixel at input position (r, c) of a picture of `width` output pixels per row.
inline std::array<float, 3> pixelAt(const std::vector<float>& values, int32_t width, int32_t r, int32_t c)
{
    const size_t i = (static_cast<size_t>(r - 6) * width + (c - 6)) * 3;
    return {values[i], values[i + 1], values[i + 2]};
}

// The hand cases of the kernel tests work on 130 x 10 output pixels.
inline constexpr int32_t kHandWidth = 130;
inline constexpr int32_t kHandHeight = 10;

// The output pixel at input position (r, c) of a hand-case picture.
inline std::array<float, 3> pixelAt(const std::vector<float>& values, int32_t r, int32_t c)
{
    return pixelAt(values, kHandWidth, r, c);
}

// The sample at input position (r, c) of a mosaic.
inline uint16_t& sampleAt(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                          std::vector<uint16_t>& samples, int32_t r, int32_t c)
{
    return samples[static_cast<size_t>(r) * config.storedWidth + c];
}

} // namespace TestSupport
