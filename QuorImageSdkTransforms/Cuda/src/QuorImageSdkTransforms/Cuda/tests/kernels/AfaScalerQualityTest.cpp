// What the AfaScaler's pictures look like, in figures: the response of a growing axis on both
// sides of the 2:1 boundary, the distance from the area average at large shrinks, the aliasing of
// a sinusoid above the output's Nyquist frequency and the error of a chirp (a zone plate along one
// axis), on small monochrome pictures of both generations through the whole renderer.
#include "QuorImageSdkTransforms/Cuda/AfaScaler/AfaScalerRendererCuda.h"

#include "AfaScalerTestClips.h"
#include "CicTestMetadata.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "TestClips.h"
#include "TransformTestDoubles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {
namespace {

using namespace TestSupport;
using QuorImageSdk::Metadata::metaKeyPitch;

constexpr float kMean = 30000.0f;
constexpr float kAmplitude = 10000.0f;
// The rows of the pictures that vary across: enough for the vertical taps to stay within one
// mirror of them, so that the figures show the horizontal filtering alone.
constexpr int32_t kRows = 5;

enum class Generation { Second, Third };

const char* nameOf(Generation generation)
{
    return generation == Generation::Second ? "gen2" : "gen3";
}

// A picture of width x height samples in rows; (column, row) gives a value.
struct Picture {
    int32_t width;
    int32_t height;
    std::vector<float> values;
};

template <typename Value>
Picture pictureOf(int32_t width, int32_t height, Value value)
{
    Picture picture{width, height, std::vector<float>(size_t(width) * height)};
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            picture.values[size_t(row) * width + column] = value(column, row);
        }
    }
    return picture;
}

// The amplitude of the sinusoid of frequency (cycles per sample) that fits values[begin, end)
// best, with its mean.
double amplitudeAt(const std::vector<float>& values, double frequency, size_t begin, size_t end)
{
    // Least squares on mean, cosine and sine: the normal equations by Gaussian elimination.
    double m[3][4] = {};
    for (size_t i = begin; i < end; ++i) {
        const double angle = 2.0 * std::numbers::pi * frequency * static_cast<double>(i);
        const double basis[3] = {1.0, std::cos(angle), std::sin(angle)};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m[r][c] += basis[r] * basis[c];
            }
            m[r][3] += basis[r] * values[i];
        }
    }
    for (int p = 0; p < 3; ++p) {
        for (int r = p + 1; r < 3; ++r) {
            const double factor = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c) {
                m[r][c] -= factor * m[p][c];
            }
        }
    }
    double solution[3] = {};
    for (int r = 2; r >= 0; --r) {
        double sum = m[r][3];
        for (int c = r + 1; c < 3; ++c) {
            sum -= m[r][c] * solution[c];
        }
        solution[r] = sum / m[r][r];
    }
    return std::hypot(solution[1], solution[2]);
}

// Frame metadata with the values the image core reads and the input pitch.
SharedPtr<IMetaElement> frameWithPitch(uint64_t pitch)
{
    auto metadata = readMetadataXml(frame("0", "800", "5600", "0"));
    metadata->setPropertyAs(metaKeyPitch(), pitch);
    return metadata;
}

class AfaScalerQualityTest : public InstanceTest {
protected:
    // The picture scaled to width x height by a renderer of the generation's material.
    std::vector<float> scaled(Generation generation, const Picture& picture, int32_t width, int32_t height)
    {
        const std::string members = afaPictureMembers(
            {picture.width, picture.height, 0, 0, picture.width, picture.height}, "monochrome/float", "Telu3");
        const SharedPtr<IMetaElement> descriptor =
            generation == Generation::Second ? afaGen2Picture(members) : afaGen3Picture(members);
        AfaScalerRendererCuda renderer;
        const Result configured = renderer.configure(descriptor, afaParameters(width, height));
        EXPECT_TRUE(configured.isSuccess()) << configured.getMessage();

        const SharedPtr<IMetaElement> metadata = frameWithPitch(uint64_t(picture.width) * 4);
        renderer.updateFrame(metadata, m_queue.get(), true);
        const size_t inputBytes = picture.values.size() * 4;
        SharedPtr<IMemoryBlock> source = deviceBlock(*m_allocator, inputBytes);
        EXPECT_CUDA_OK(cudaMemcpy(source->data(), picture.values.data(), inputBytes, cudaMemcpyHostToDevice));
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> outputMetadata;
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        renderer.renderSample(makeSample(0, metadata, source), m_queue.get(), *m_allocator, *m_allocator, block,
                              outputMetadata, keepAlive);
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        const auto outputPitch = outputMetadata->getRequiredPropertyAs<uint32_t>(metaKeyPitch());
        std::vector<float> values(size_t(width) * height);
        EXPECT_CUDA_OK(cudaMemcpy2D(values.data(), size_t(width) * 4, block->data(), outputPitch, size_t(width) * 4,
                                    height, cudaMemcpyDeviceToHost));
        return values;
    }

    // The first row of the picture scaled to width across, its height kept.
    std::vector<float> scaledRow(Generation generation, const Picture& picture, int32_t width)
    {
        std::vector<float> values = scaled(generation, picture, width, picture.height);
        values.resize(size_t(width));
        return values;
    }
};

const Generation kGenerations[] = {Generation::Second, Generation::Third};

// Whether the bounds below hold at a shrink ratio. Third-generation material scales by up to 2 in
// one stage with the core's adaptive texture bank, which keeps high-contrast detail sharp and, with
// it, up to 0.6 of a sinusoid at 1.3 times the Nyquist frequency; those shapes are the core's
// design and are only reported.
bool bounded(Generation generation, double ratio)
{
    return generation == Generation::Second || ratio > 2.0;
}

// A 96 x 48 picture of rows varying as a cosine, grown 2x down while its width shrinks by 2 (one
// stage) or by a little more (two stages): the rows keep the same response.
TEST_F(AfaScalerQualityTest, AGrowingAxisRespondsAlikeOnBothSidesOfTheTwoToOneBoundary)
{
    for (const Generation generation : kGenerations) {
        for (const double frequency : {0.25, 0.40, 0.45}) {
            const Picture picture = pictureOf(96, 48, [&](int32_t, int32_t row) {
                return kMean + kAmplitude * static_cast<float>(std::cos(2.0 * std::numbers::pi * frequency * row));
            });
            const auto response = [&](int32_t width) {
                const std::vector<float> output = scaled(generation, picture, width, 96);
                std::vector<float> column(96);
                for (size_t row = 0; row < column.size(); ++row) {
                    column[row] = output[row * size_t(width) + size_t(width) / 2];
                }
                return amplitudeAt(column, frequency / 2.0, 16, 80) / kAmplitude;
            };
            const double oneStage = response(48);
            const double twoStages = response(47);
            const double quarter = response(24);
            std::printf("%s growth at %.2f: width 48 %.3f, 47 %.3f, 24 %.3f\n", nameOf(generation), frequency, oneStage,
                        twoStages, quarter);
            EXPECT_NEAR(twoStages / oneStage, 1.0, 0.1) << nameOf(generation) << " at " << frequency;
            EXPECT_NEAR(quarter / oneStage, 1.0, 0.1) << nameOf(generation) << " at " << frequency;
        }
    }
}

// The area average of samples [begin, end) of a row, by the share of each sample covered.
double areaAverage(const std::vector<float>& row, double begin, double end)
{
    double sum = 0.0;
    for (auto i = static_cast<size_t>(begin); static_cast<double>(i) < end; ++i) {
        const double low = std::max(begin, static_cast<double>(i));
        const double high = std::min(end, static_cast<double>(i) + 1.0);
        sum += row[i] * (high - low);
    }
    return sum / (end - begin);
}

TEST_F(AfaScalerQualityTest, AFarShrinkIsTheAreaAverageOfTheWholeRow)
{
    // The left third dark, the rest light: one output sample is their area average, to within
    // 5 %: every stage mirrors its input about the edge samples, which weighs them half.
    const Picture thirds =
        pictureOf(4096, kRows, [](int32_t column, int32_t) { return column < 1366 ? 8000.0f : 32000.0f; });
    for (const Generation generation : kGenerations) {
        const std::vector<float> output = scaledRow(generation, thirds, 1);
        std::printf("%s thirds at 1 across: %.1f\n", nameOf(generation), output[0]);
        EXPECT_NEAR(output[0], 23996.1f, 1200.0f) << nameOf(generation);
    }

    // Grey steps of 6.37 output samples at random levels, 64 output samples across: the mean
    // distance from the area average stays within twice that at ratio 8 up to ratio 1000.
    std::vector<float> levels;
    uint32_t state = 12345;
    while (levels.size() < 11) {
        state = state * 1103515245u + 12345u;
        levels.push_back(static_cast<float>(4000 + (state >> 8) % 52000));
    }
    constexpr int32_t kOutputWidth = 64;
    for (const Generation generation : kGenerations) {
        double atEight = 0.0;
        for (const int32_t ratio : {8, 16, 50, 200, 1000}) {
            const Picture steps = pictureOf(kOutputWidth * ratio, kRows, [&](int32_t column, int32_t) {
                return levels[static_cast<size_t>(column / (6.37 * ratio))];
            });
            const std::vector<float> row(steps.values.begin(), steps.values.begin() + steps.width);
            const std::vector<float> output = scaledRow(generation, steps, kOutputWidth);
            double error = 0.0;
            for (int32_t x = 0; x < kOutputWidth; ++x) {
                error += std::fabs(output[size_t(x)] - areaAverage(row, double(x) * ratio, double(x + 1) * ratio));
            }
            error /= kOutputWidth;
            if (ratio == 8) {
                atEight = error;
            }
            std::printf("%s steps at ratio %d: mean error %.1f\n", nameOf(generation), ratio, error);
            EXPECT_LE(error, 2.0 * atEight) << nameOf(generation) << " at ratio " << ratio;
        }
    }
}

// Columns varying as a cosine at 1.3 times the output's Nyquist frequency: what an output keeps of
// it, folded to 0.35 cycles per output sample, is aliasing.
TEST_F(AfaScalerQualityTest, ASinusoidAboveTheOutputsNyquistFrequencyIsSuppressed)
{
    constexpr int32_t kOutputWidth = 64;
    for (const Generation generation : kGenerations) {
        for (const double ratio : {1.5, 2.0, 2.1, 3.0, 4.0, 8.0, 16.0, 100.0, 1000.0}) {
            const auto width = static_cast<int32_t>(std::lround(kOutputWidth * ratio));
            const double frequency = 0.65 / ratio;
            const Picture picture = pictureOf(width, kRows, [&](int32_t column, int32_t) {
                return kMean + kAmplitude * static_cast<float>(std::cos(2.0 * std::numbers::pi * frequency * column));
            });
            const std::vector<float> output = scaledRow(generation, picture, kOutputWidth);
            const double aliasing = amplitudeAt(output, 0.35, 8, kOutputWidth - 8) / kAmplitude;
            std::printf("%s aliasing at ratio %.1f: %.3f\n", nameOf(generation), ratio, aliasing);
            if (bounded(generation, ratio)) {
                EXPECT_LE(aliasing, 0.5) << nameOf(generation) << " at ratio " << ratio;
            }
        }
    }
}

// A chirp across 256 output samples whose frequency rises from 0 to twice the output's Nyquist
// frequency: the RMS distance from the chirp cut at the Nyquist frequency changes smoothly with
// the ratio.
TEST_F(AfaScalerQualityTest, AChirpsErrorChangesSmoothlyWithTheRatio)
{
    constexpr int32_t kOutputWidth = 256;
    const double ratios[] = {2.0, 2.1, 2.5, 3.0, 4.0, 4.2, 6.0, 8.0, 8.4, 16.0, 32.0};
    for (const Generation generation : kGenerations) {
        std::vector<double> errors;
        for (const double ratio : ratios) {
            const auto width = static_cast<int32_t>(std::lround(kOutputWidth * ratio));
            // Phase pi c^2 / (ratio width): frequency c / (ratio width) at input position c.
            const auto chirp = [&](double c) { return std::numbers::pi * c * c / (ratio * width); };
            const Picture picture = pictureOf(width, kRows, [&](int32_t column, int32_t) {
                return kMean + kAmplitude * float(std::cos(chirp(column)));
            });
            const std::vector<float> output = scaledRow(generation, picture, kOutputWidth);
            double sum = 0.0;
            int count = 0;
            for (int32_t x = 8; x < kOutputWidth - 8; ++x) {
                const double centre = (x + 0.5) * ratio - 0.5;
                // Below the output's Nyquist frequency, 0.5 / ratio, over the left half.
                const bool passed = centre < 0.5 * width;
                const double ideal = kMean + (passed ? kAmplitude * std::cos(chirp(centre)) : 0.0);
                sum += (output[size_t(x)] - ideal) * (output[size_t(x)] - ideal);
                ++count;
            }
            errors.push_back(std::sqrt(sum / count) / kAmplitude);
            std::printf("%s chirp at ratio %.1f: %.3f\n", nameOf(generation), ratio, errors.back());
        }
        for (size_t i = 0; i < errors.size(); ++i) {
            if (!bounded(generation, ratios[i])) {
                continue;
            }
            if (i > 0 && bounded(generation, ratios[i - 1])) {
                EXPECT_LE(errors[i], 1.25 * errors[i - 1]) << nameOf(generation) << " at ratio " << ratios[i];
            }
            if (i + 1 < errors.size()) {
                EXPECT_LE(errors[i], 1.25 * errors[i + 1]) << nameOf(generation) << " at ratio " << ratios[i];
            }
        }
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
