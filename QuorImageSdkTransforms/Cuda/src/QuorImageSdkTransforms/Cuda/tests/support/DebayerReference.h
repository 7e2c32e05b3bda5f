// Plain CPU versions of the debayer's proxy and monochrome paths, for comparison with the
// kernels: a stored 16-bit picture in, rows of floats out.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerProxyWeights.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace TestSupport {

// A stored picture of distinct-looking samples that use the whole 16-bit range.
inline std::vector<uint16_t> mosaicSamples(int32_t width, int32_t height)
{
    std::vector<uint16_t> samples(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<uint16_t>((i * 40503u + 17u) % 65536u);
    }
    return samples;
}

// The output of the monochrome path: width - 2 overscanX floats a row, each the sample.
inline std::vector<float>
referenceMonochrome(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                    const std::vector<uint16_t>& samples)
{
    std::vector<float> output;
    for (int32_t y = config.overscanY; y < config.storedHeight - config.overscanY; ++y) {
        for (int32_t x = config.overscanX; x < config.storedWidth - config.overscanX; ++x) {
            output.push_back(static_cast<float>(samples[static_cast<size_t>(y) * config.storedWidth + x]));
        }
    }
    return output;
}

// The output of the proxy path: per 4x4 block of the display window, the three weighted sums,
// accumulated with fused multiply-adds row by row; a position past the stored picture reads the
// last row (column) of the same parity.
inline std::vector<float> referenceProxy(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                                         const QuorImageSdkTransforms::Common::Debayer::DebayerProxyWeights& weights,
                                         const std::vector<uint16_t>& samples)
{
    const auto inside = [](int64_t position, int32_t size) {
        if (position < size) {
            return static_cast<int32_t>(position);
        }
        return (position - (size - 1)) % 2 == 0 ? size - 1 : size - 2;
    };
    std::vector<float> output;
    for (int32_t y = 0; y < (config.displayHeight + 3) / 4; ++y) {
        for (int32_t x = 0; x < (config.displayWidth + 3) / 4; ++x) {
            float sums[3] = {0.0f, 0.0f, 0.0f};
            for (int32_t r = 0; r < 4; ++r) {
                for (int32_t c = 0; c < 4; ++c) {
                    const int32_t row = inside(int64_t{4} * y + config.overscanY + r, config.storedHeight);
                    const int32_t column = inside(int64_t{4} * x + config.overscanX + c, config.storedWidth);
                    const float value = samples[static_cast<size_t>(row) * config.storedWidth + column];
                    sums[0] = std::fma(value, weights.red[4 * r + c], sums[0]);
                    sums[1] = std::fma(value, weights.green[4 * r + c], sums[1]);
                    sums[2] = std::fma(value, weights.blue[4 * r + c], sums[2]);
                }
            }
            output.insert(output.end(), sums, sums + 3);
        }
    }
    return output;
}

} // namespace TestSupport
