// The Denoise kernels against CPU references written from their description, on small frames
// with static and moving parts.
#include "QuorImageSdkTransforms/Common/Denoise/Sarn1NoiseLut.h"
#include "QuorImageSdkTransforms/Cuda/kernels/SarnDenoise.h"
#include "SarnDenoiseReference.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::Denoise {
namespace {

using Common::Denoise::Sarn1KernelParams;
using Common::Denoise::Sarn2KernelParams;
using namespace TestSupport::SarnReference;

// A previous frame of noisy values and an input that moves by noise in most places, by a large
// step inside a moving rectangle.
void makeScene(std::mt19937& random, Frame& input, Frame& previous, int maximum)
{
    std::uniform_int_distribution<int> value(200, maximum);
    std::uniform_int_distribution<int> noise(-9, 9);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            const int p = value(random);
            const bool moving = x >= input.width / 3 && x < input.width / 2 && y >= 5 && y < input.height - 6;
            previous.at(x, y) = static_cast<uint16_t>(p);
            input.at(x, y) = static_cast<uint16_t>(std::clamp(p + (moving ? 400 : 0) + noise(random), 0, 65535));
        }
    }
}

// Runs the launcher on device copies of the frames and returns the output frame.
template <typename Launch>
Frame runKernel(const Frame& input, const Frame& previous, int outputPitch, Launch&& launch)
{
    DeviceBuffer<uint16_t> in(input.samples);
    DeviceBuffer<uint16_t> prev(previous.samples);
    Frame output(input.width, input.height, outputPitch, 0xBEEF);
    DeviceBuffer<uint16_t> out(output.samples);
    launch(in.get(), prev.get(), out.get(), output.pitchBytes());
    EXPECT_CUDA_OK(cudaGetLastError());
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    output.samples = out.download();
    return output;
}

void expectFramesEqual(const Frame& actual, const Frame& expected)
{
    int mismatches = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (actual.at(x, y) != expected.at(x, y) && ++mismatches <= 8) {
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << actual.at(x, y) << " != " << expected.at(x, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// SARN-1, sample by sample.
Frame sarn1Reference(const Frame& input, const Frame& previous, int threshold, const std::vector<int16_t>& lut)
{
    Frame output(input.width, input.height, input.width);
    for (int y = 0; y < input.height; ++y) {
        for (int x = 0; x < input.width; ++x) {
            int pos = 0;
            int neg = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (inside(input, x + dx, y + dy)) {
                        const int d = input.at(x + dx, y + dy) - previous.at(x + dx, y + dy);
                        pos += d > 0;
                        neg += d < 0;
                    }
                }
            }
            const int v = input.at(x, y);
            const int d = previous.at(x, y) - v;
            int result = v;
            if (4 * pos <= threshold && 4 * neg <= threshold && std::abs(d) <= lut[v]) {
                result = v + (d < 0 ? -(-d / 2) : d / 2);
            }
            output.at(x, y) = static_cast<uint16_t>(result);
        }
    }
    return output;
}

class SarnKernelTest : public GpuTest {
protected:
    Frame runSarn1(const Frame& input, const Frame& previous)
    {
        const Sarn1KernelParams params{72, 2.5f};
        DeviceBuffer<int16_t> lut(m_sarn1Lut);
        return runKernel(input, previous, input.width + 2, [&](auto in, auto prev, auto out, uint64_t outPitch) {
            launchSarn1Denoise({input.width, input.height, 2}, &params, lut.get(), in, input.pitchBytes(), prev,
                               previous.pitchBytes(), out, outPitch, nullptr);
        });
    }

    const std::vector<int16_t> m_sarn1Lut = Common::Denoise::makeSarn1NoiseLut("P3M3", 2.5, 256);
};

TEST_F(SarnKernelTest, Sarn1MatchesTheReferenceOnStaticAndMovingParts)
{
    std::mt19937 random(11);
    for (const auto& size : {std::pair{70, 67}, std::pair{5, 3}, std::pair{129, 9}}) {
        Frame input(size.first, size.second, size.first + 3);
        Frame previous(size.first, size.second, size.first + 1);
        makeScene(random, input, previous, 3000);
        expectFramesEqual(runSarn1(input, previous), sarn1Reference(input, previous, 72, m_sarn1Lut));
    }
}

TEST_F(SarnKernelTest, Sarn1MovesHalfWayWithinTheNoiseLimitAndSeesMotionInsideOnly)
{
    // A lone sample within the noise limit (5 at 100) moves half-way, truncated toward the input.
    Frame input(9, 7, 9, 100);
    Frame previous(9, 7, 9, 100);
    previous.at(4, 3) = 103;
    EXPECT_EQ(runSarn1(input, previous).at(4, 3), 101);
    previous.at(4, 3) = 97;
    EXPECT_EQ(runSarn1(input, previous).at(4, 3), 99);
    previous.at(4, 3) = 106; // beyond the limit
    EXPECT_EQ(runSarn1(input, previous).at(4, 3), 100);

    // The whole frame moved by 1: every window sees motion, or too little to matter.
    Frame raised(70, 67, 70, 1000);
    Frame base(70, 67, 70, 999);
    expectFramesEqual(runSarn1(raised, base), raised);

    // A step of 4 (within the limit of 79 at 3186): a window counts only its samples inside the
    // frame, so the 25 inside are motion, the at most 15 on the border (and the 16 next to a
    // corner) are not, and there the samples move half-way.
    Frame stepped(9, 9, 9, 3190);
    Frame before(9, 9, 9, 3186);
    const Frame output = runSarn1(stepped, before);
    const auto span = [](int i) { return std::min(i + 2, 8) - std::max(i - 2, 0) + 1; };
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool still = 4 * span(x) * span(y) <= 72;
            EXPECT_EQ(still, x == 0 || y == 0 || x == 8 || y == 8 || (span(x) == 4 && span(y) == 4));
            EXPECT_EQ(output.at(x, y), still ? 3188 : 3190) << x << ", " << y;
        }
    }
}

// A noise table in quarters growing with the square root of the signal, and the weights of
// spatial weight 0.06.
std::vector<float> sarn2NoiseLut()
{
    std::vector<float> lut(8192);
    for (size_t i = 0; i < lut.size(); ++i) {
        lut[i] = std::round(4.0f * std::sqrt(static_cast<float>(i) / 3.0f + 4.0f)) / 4.0f;
    }
    return lut;
}

std::vector<int32_t> sarn2Weights(double x)
{
    std::vector<int32_t> weights(13);
    for (size_t j = 0; j < weights.size(); ++j) {
        weights[j] = static_cast<int32_t>(std::floor(16384.0 * x / (static_cast<double>(j) * x + 1.0 - x) + 0.5));
    }
    return weights;
}

Frame runSarn2(const Frame& input, const Frame& previous, int pattern, const Sarn2KernelParams& params,
               const std::vector<float>& lut, const std::vector<int32_t>& weights)
{
    DeviceBuffer<float> deviceLut(lut);
    DeviceBuffer<int32_t> deviceWeights(weights);
    return runKernel(input, previous, input.width + 1, [&](auto in, auto prev, auto out, uint64_t outPitch) {
        launchSarn2Denoise({input.width, input.height, pattern}, &params, deviceLut.get(), deviceWeights.get(), in,
                           input.pitchBytes(), prev, previous.pitchBytes(), out, outPitch, nullptr);
    });
}

TEST_F(SarnKernelTest, Sarn2MatchesTheReferenceForEveryBayerOrder)
{
    const std::vector<float> lut = sarn2NoiseLut();
    const std::vector<int32_t> weights = sarn2Weights(0.06);
    // 55 % gives the limits 14 (luminance), 7 (green) and 5 (red and blue); weights outside [0, 1]
    // still give 16-bit samples.
    const Sarn2KernelParams kParams[] = {
        {55, 55, 55, 2.0f, 1.75f, 2.5f, 0.625f, 0.06f},
        {100, 30, 80, 3.5f, 3.0f, 1.5f, 1.5f, 0.06f},
        {0, 0, 0, 1.5f, 1.5f, 1.5f, -0.75f, 0.06f},
    };
    std::mt19937 random(5);
    for (const QuadLayout& layout : kLayouts) {
        for (const auto& size : {std::pair{70, 38}, std::pair{69, 37}}) {
            for (const Sarn2KernelParams& params : kParams) {
                Frame input(size.first, size.second, size.first + 3);
                Frame previous(size.first, size.second, size.first + 2);
                makeScene(random, input, previous, 9000);
                // A previous sample of 0, samples beyond the table, a local maximum on the border
                // and a minimum inside, all moving.
                previous.at(10, 10) = 0;
                previous.at(11, 10) = 0;
                input.at(20, 7) = 65535;
                input.at(21, 8) = 8192;
                input.at(0, 12) = 9000;
                previous.at(0, 12) = 100;
                input.at(31, 20) = 150;
                previous.at(31, 20) = 4000;
                const Frame expected = sarn2Reference(input, previous, layout, params, lut, weights);
                SCOPED_TRACE(::testing::Message() << "pattern " << layout.pattern << ", " << size.first << " x "
                                                  << size.second << ", weight " << params.WeightLastValue);
                expectFramesEqual(runSarn2(input, previous, layout.pattern, params, lut, weights), expected);
            }
        }
    }
}

TEST_F(SarnKernelTest, Sarn2AveragesExtremesAtTheBorderAndOnlyMaximaThere)
{
    // A flat green-red-blue scene that did not move except one site that jumped: the temporal blend
    // is off there and the spatial mean decides. Within 2 k sigma a maximum averages with its
    // neighbours anywhere, a minimum only inside; otherwise only neighbours within k sigma count.
    const std::vector<float> lut(8192, 4.0f); // sigma 4, k sigma 8 with gain 2
    const std::vector<int32_t> weights = sarn2Weights(0.06);
    const Sarn2KernelParams params{55, 55, 55, 2.0f, 2.0f, 2.0f, 0.625f, 0.06f};
    const struct {
        int x, y, value;
        bool averaged;
    } kCases[] = {
        {0, 0, 1012, true},   // border maximum (red in rggb), 12 above within 16
        {0, 0, 988, false},   // border minimum: not an extreme there, nobody within 8
        {10, 10, 988, true},  // inner minimum
        {10, 10, 1020, false} // beyond 2 k sigma
    };
    for (const auto& c : kCases) {
        Frame input(16, 16, 16, 1000);
        Frame previous(16, 16, 16, 1000);
        input.at(c.x, c.y) = static_cast<uint16_t>(c.value);
        const int out = runSarn2(input, previous, 2, params, lut, weights).at(c.x, c.y);
        EXPECT_EQ(out != c.value, c.averaged) << c.x << ", " << c.y << " value " << c.value << " gave " << out;
        const Frame expected = sarn2Reference(input, previous, kLayouts[2], params, lut, weights);
        EXPECT_EQ(out, expected.at(c.x, c.y));
    }
}

TEST_F(SarnKernelTest, Sarn2BlendsIntoA16BitSampleWhateverTheWeight)
{
    // A still scene with one site that moved a little: the temporal blend c + W (p - c) with a
    // weight beyond 1 overshoots the 16-bit range and is clamped, not wrapped.
    const Sarn2KernelParams params{55, 55, 55, 2.0f, 2.0f, 2.0f, 1.5f, 0.06f};
    const struct {
        uint16_t level, previous, expected;
    } kCases[] = {
        {65530, 65535, 65535}, // 65537.5
        {3, 0, 0},             // -1.5
    };
    for (const auto& c : kCases) {
        Frame input(16, 16, 16, c.level);
        Frame previous(16, 16, 16, c.level);
        previous.at(8, 8) = c.previous;
        EXPECT_EQ(runSarn2(input, previous, 2, params, sarn2NoiseLut(), sarn2Weights(0.06)).at(8, 8), c.expected);
    }
}

TEST_F(SarnKernelTest, Sarn2LaunchesNothingWithoutABayerOrder)
{
    Frame input(8, 4, 8, 500);
    Frame previous(8, 4, 8, 400);
    const Frame output =
        runSarn2(input, previous, 4, {55, 55, 55, 2, 2, 2, 0.5f, 0.06f}, sarn2NoiseLut(), sarn2Weights(0.06));
    EXPECT_EQ(output.at(3, 2), 0xBEEF);
}

#if defined(CUDACPU_STANDIN)
TEST_F(SarnKernelTest, SizesAtTheIntLimitFormTheirGrids)
{
    // The runtime refuses each launch, so nothing runs over the frame that is not there; the grid
    // is formed all the same.
    const Sarn1KernelParams sarn1{72, 2.5f};
    const Sarn2KernelParams sarn2{55, 55, 55, 2, 2, 2, 0.5f, 0.06f};
    const DenoiseDimensions dimensions{2147483647, 2147483647, 2};
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    launchSarn1Denoise(dimensions, &sarn1, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    launchSarn2Denoise(dimensions, &sarn2, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Denoise
