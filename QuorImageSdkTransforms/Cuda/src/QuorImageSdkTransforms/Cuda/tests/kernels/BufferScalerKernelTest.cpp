// The in-place scaling kernel against a plain reference of its rule: value x scale, clamped to
// [0, upper bound] with the minimum taken first, on pitched rows whose padding stays untouched.
#include "QuorImageSdkTransforms/Cuda/kernels/BufferScalerKernel.h"

#include "gpu_test_support.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::BufferScaler {
namespace {

// Scales 65535 to 1.0, so a full 16-bit sample comes out as 1.
constexpr float kScale = 1.0f / 65535.0f;
// The bound comes from the same float product as the kernel's scaled 65535. The Telu3 cases expect
// 1.0f bit for bit at 65535 and above, so this product must round to exactly 1.0f.
constexpr float kTelu3Bound = kScale * 65535.0f;
// About 1.15: 80000 x kScale is above it and clamps to it, while 70000 x kScale (about 1.068)
// stays below it.
constexpr float kOtherBound = kScale * 75365.25f;

// Takes the minimum first. std::fmin returns its non-NaN operand, so a NaN input becomes the upper
// bound before the maximum with 0 is taken; the cases expect the same of the kernel.
float referenceScale(float value, float upperBound)
{
    return std::fmax(0.0f, std::fmin(upperBound, value * kScale));
}

// Results are compared as bit patterns. A float comparison would let -0 pass for +0 and would fail
// every NaN, including NaN padding that is left untouched.
uint32_t bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// Scales count floats laid out as one row through the kernel.
std::vector<float> scaleRow(const std::vector<float>& values, float upperBound)
{
    // The pitch and the row length are both count, with a height of 1: one row with no padding.
    DeviceBuffer<float> buffer(values);
    const auto count = static_cast<uint32_t>(values.size());
    launchBufferScalerMono(buffer.get(), count, count, 1, nullptr, kScale, upperBound);
    // The first check catches a launch that was refused. Synchronizing catches errors raised while
    // the kernel runs, and makes the download see the finished data.
    EXPECT_CUDA_OK(cudaGetLastError());
    EXPECT_CUDA_OK(cudaDeviceSynchronize());
    return buffer.download();
}

class BufferScalerKernelTest : public GpuTest {};

TEST_F(BufferScalerKernelTest, ValuesOfBothCurves)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float input;
        float telu3;
        float other;
    };
    // -0 comes out +0: the clamp's maximum orders -0 below +0, as a GPU's does.
    const Case cases[] = {
        {65535.0f, 1.0f, 1.0f},
        {70000.0f, 1.0f, 70000.0f * 1.5259022e-05f},
        {80000.0f, 1.0f, 1.1499999762f},
        {-5.0f, 0.0f, 0.0f},
        {nan, 1.0f, 1.1499999762f},
        {32767.5f, 32767.5f * kScale, 32767.5f * kScale},
        {-0.0f, 0.0f, 0.0f},
    };
    std::vector<float> inputs;
    for (const Case& c : cases) {
        inputs.push_back(c.input);
    }
    // The same inputs go through both bounds, so each case row gives one expectation per bound.
    const std::vector<float> telu3 = scaleRow(inputs, kTelu3Bound);
    const std::vector<float> other = scaleRow(inputs, kOtherBound);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(bits(telu3[i]), bits(cases[i].telu3)) << "Telu3, input " << cases[i].input;
        EXPECT_EQ(bits(other[i]), bits(cases[i].other)) << "other curve, input " << cases[i].input;
    }
    // Checks the unclamped 70000 case as a magnitude, apart from the bit comparison against the
    // literal product.
    EXPECT_NEAR(other[1], 1.0681, 1e-4);
}

TEST_F(BufferScalerKernelTest, PitchedPicturesMatchTheReferenceAndKeepTheirPadding)
{
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t channels;
        uint32_t height;
        uint32_t pitchFloats;
    };
    // The pitches run past the row: 45 - 37 = 8, 48 - 39 = 9 and 27 - 20 = 7 padding floats per
    // row.
    const Case cases[] = {
        {"37 x 23 mono", 37, 1, 23, 45},
        {"13 x 7 RGB", 13, 3, 7, 48},
        {"5 x 3 RGBA", 5, 4, 3, 27},
    };
    // NaN, a negative value, a value above both bounds, the exact 16-bit maximum and zero.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, 80000.0f, 65535.0f, 0.0f};
    for (const Case& c : cases) {
        const uint32_t rowFloats = c.width * c.channels;
        std::vector<float> input(size_t{c.pitchFloats} * c.height);
        // A fixed linear congruential seed makes each case repeatable. seed >> 8 keeps 24 bits,
        // and / 2^24 x 90000 - 5000 gives values in [-5000, 85000), which reach both below 0 and
        // above the bound.
        uint32_t seed = 12345;
        for (size_t i = 0; i < input.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Every seventh float from index 3 on is a special, taken in turn, padding included.
            input[i] = (i % 7 == 3) ? specials[(i / 7) % std::size(specials)]
                                    : static_cast<float>(seed >> 8) / 16777216.0f * 90000.0f - 5000.0f;
        }
        // Only the first rowFloats of each row are rescaled. The padding floats keep their input
        // values, so the whole-buffer comparison also proves the kernel left them alone.
        std::vector<float> expected = input;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < rowFloats; ++x) {
                float& value = expected[size_t{y} * c.pitchFloats + x];
                value = referenceScale(value, kOtherBound);
            }
        }

        DeviceBuffer<float> buffer(input);
        launchBufferScalerMono(buffer.get(), c.pitchFloats, rowFloats, c.height, nullptr, kScale, kOtherBound);
        ASSERT_CUDA_OK(cudaGetLastError());
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        const std::vector<float> output = buffer.download();
        for (size_t i = 0; i < output.size(); ++i) {
            ASSERT_EQ(bits(output[i]), bits(expected[i])) << c.name << ", float " << i;
        }
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(BufferScalerKernelTest, ARowOf1920FloatsTakes30Blocks)
{
    DeviceBuffer<float> buffer(std::vector<float>(1920, 1.0f));
    launchBufferScalerMono(buffer.get(), 1920, 1920, 1, nullptr, kScale, kOtherBound);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const cudacpu::testing::BlockCounts counts = cudacpu::testing::blockCounts();
    EXPECT_EQ(counts.loops + counts.fibers, 30u);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
