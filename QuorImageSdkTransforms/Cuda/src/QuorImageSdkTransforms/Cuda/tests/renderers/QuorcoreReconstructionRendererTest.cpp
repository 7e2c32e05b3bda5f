// The QUORCORE reconstruction renderer behind a transform instance, with the third-generation core
// of a clip carrying a QUORCORE dataset: QUORCORE frames of a 70 x 40 base image in, RGB float
// frames out.
#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionRendererCuda.h"

#include "CudaPlatformTestSupport.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/FastExp.h"
#include "QuorImageSdkTransforms/Common/QuorcoreReconstruction/QuorcoreReconstructionConfig.h"
#include "QuorcoreReconstructionReference.h"
#include "QuorcoreTestClip.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using namespace TestSupport;
using namespace TestSupport::Quorcore;
using Common::QuorcoreReconstruction::QuorcoreReconstructionConfig;

constexpr int kBaseWidth = 70;
constexpr int kBaseHeight = 40;
constexpr size_t kBasePixels = size_t{kBaseWidth} * kBaseHeight;
constexpr float kTightness = 0.011578422971069813f;
// The picture of the 70 x 40 base image.
const QuorcorePicture kPicture{140, 80, 0, 0, 140, 80};

// A two-row kernel array of random taps.
cic_protobuf::Array2dOfReal randomKernel(uint32_t taps, uint32_t seed)
{
    cic_protobuf::Array2dOfReal array = makeRealArray(2, taps);
    const std::vector<float> values = randomFloats(2 * taps, -1.0f, 1.0f, seed);
    for (uint32_t i = 0; i < 2 * taps; ++i) {
        array.set_values(static_cast<int>(i), values[i]);
    }
    return array;
}

// The test dataset with random two-row reconstruction kernels (five high-pass taps at -0.25,
// lowTaps low-pass taps at lowPosition) and random five-tap HF prediction filters.
datasets_protobuf::QuorcoreDataset reconstructionDataset(uint32_t lowTaps = 5, float lowPosition = -0.25f)
{
    datasets_protobuf::QuorcoreDataset message = makeQuorcoreMessage();
    datasets_protobuf::KernelsAndProfiles& ratio = *message.mutable_kernels_and_profiles(0);
    datasets_protobuf::DrwKernelSet& kernels = *ratio.mutable_reconstruction_kernels();
    *kernels.mutable_green_low_pass() = randomKernel(lowTaps, 41);
    *kernels.mutable_red_low_pass() = randomKernel(lowTaps, 42);
    *kernels.mutable_blue_low_pass() = randomKernel(lowTaps, 43);
    *kernels.mutable_green_high_pass() = randomKernel(5, 44);
    *kernels.mutable_red_high_pass() = randomKernel(5, 45);
    *kernels.mutable_blue_high_pass() = randomKernel(5, 46);
    kernels.set_green_low_pass_first_filtering_position(lowPosition);
    kernels.set_red_low_pass_first_filtering_position(lowPosition);
    kernels.set_blue_low_pass_first_filtering_position(lowPosition);
    kernels.set_green_high_pass_first_filtering_position(-0.25);
    kernels.set_red_high_pass_first_filtering_position(-0.25);
    kernels.set_blue_high_pass_first_filtering_position(-0.25);

    datasets_protobuf::HfPrediction& prediction = *ratio.mutable_hf_prediction();
    prediction = {};
    prediction.set_hyperplane_tightness(kTightness);
    const std::vector<float> taps = randomFloats(30, -0.5f, 0.5f, 47);
    for (int i = 0; i < 5; ++i) {
        prediction.add_green_low_pass_kernel(taps[i]);
        prediction.add_red_low_pass_kernel(taps[5 + i]);
        prediction.add_blue_low_pass_kernel(taps[10 + i]);
        prediction.add_green_high_pass_kernel(taps[15 + i]);
        prediction.add_red_high_pass_kernel(taps[20 + i]);
        prediction.add_blue_high_pass_kernel(taps[25 + i]);
    }
    return message;
}

SharedPtr<IMetaElement> parameters(int horizontalOverscan, int verticalOverscan, const char* proxyMode = "none")
{
    auto element = quorcoreParameters({{Common::quorcoreReconstructionKeyHorizontalOverscan(), horizontalOverscan},
                                       {Common::quorcoreReconstructionKeyVerticalOverscan(), verticalOverscan}});
    element->setPropertyAs(Common::quorcoreReconstructionKeyProxyMode(), proxyMode);
    return element;
}

// The decoding values of a frame.
struct FrameValues {
    float ditherSigma = 1.0f;
    float ditherSaturation = 1.0f;
    uint32_t lineOffsetSeed = 0;
    uint32_t frameOffset = 5;
    float detailScale = 0.75f;
    uint32_t detailOffset = kBasePixels * 6 + 64;
};

// Frame metadata with an "internal" element of values; keys listed in omit are left out.
SharedPtr<IMetaElement> quorcoreFrameMetadata(const FrameValues& values, const std::vector<std::string>& omit = {})
{
    auto metadata = Meta::createMetaElement("quorcoreFrameCaptureSet");
    metadata->setPropertyAs(Meta::metaKeyPitch(), uint64_t{kBaseWidth * 6});
    metadata->setPropertyAs("exposureIndex", 800);
    IMetaElement* internal = metadata->addSubElement(Meta::metaTagInternal());
    auto set = [&](const char* key, auto value) {
        if (std::find(omit.begin(), omit.end(), key) == omit.end()) {
            internal->setPropertyAs(key, value);
        }
    };
    set(Meta::metaKeyDitherSigma(), values.ditherSigma);
    set(Meta::metaKeyDitherSaturation(), values.ditherSaturation);
    set(Meta::metaKeyDitherLineOffsetSeed(), values.lineOffsetSeed);
    set(Meta::metaKeyDitherFrameOffset(), values.frameOffset);
    set(Meta::metaKeyDetailScale(), values.detailScale);
    set(Meta::metaKeyDetailOffset(), values.detailOffset);
    return metadata;
}

// Where the output shows the picture: the source rectangle (half-open) and the mirrored pads.
struct Window {
    int srcLeft, srcRight, srcTop, srcBottom;
    int padLeft, padRight, padTop, padBottom;
    int width() const { return padLeft + padRight + srcRight - srcLeft; }
    int height() const { return padTop + padBottom + srcBottom - srcTop; }
};

// The whole 140 x 80 picture without overscan.
const Window kWholePicture{0, 140, 0, 80, 0, 0, 0, 0};

// A band's kernels placed in a two-phase table: output phase p of the ratio 2/1 lies at the red
// kernel's first filtering position plus p / 2; its T taps start at floor(position - (T - 2) / 2),
// column 0 of both phases at the earlier start, which lies `offset` samples before the current one.
struct PlacedTaps {
    PolyphaseTable table{};
    int taps = 0;
    int offset = 0;
};

PlacedTaps placeTaps(const Common::QuorcoreReconstruction::QuorcoreBandKernels& kernels)
{
    PlacedTaps placed;
    placed.taps = static_cast<int>(kernels[0].rows[0].size());
    const float halfSpan = static_cast<float>(placed.taps - 2) * 0.5f;
    int start[2] = {};
    for (int p = 0; p < 2; ++p) {
        start[p] = static_cast<int>(std::floor(kernels[0].firstFilteringPosition + 0.5f * p - halfSpan));
    }
    const int first = std::max(start[0], 0);
    for (int p = 0; p < 2; ++p) {
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < placed.taps; ++i) {
                placed.table[p][c][first + start[p] - start[0] + i] = kernels[c].rows[p][size_t(i)];
            }
        }
    }
    placed.offset = start[0] > 0 ? 0 : -start[0];
    return placed;
}

// The hyperplane weights e^(-tightness x^2), x = i radius / 32767 for i = -32767 .. 32767, whose
// radius is one past the first whole t with a weight not above 2^-23.
struct HyperplaneWeights {
    float radius = 0.0f;
    std::vector<float> table;
};

HyperplaneWeights hyperplaneWeights(float tightness)
{
    HyperplaneWeights weights;
    float t = 0.0f;
    float weight = 0.0f;
    do {
        weight = Common::computeExpf(-tightness * t * t);
        t += 1.0f;
    } while (weight > 1.1920929e-07f);
    weights.radius = t;
    for (int i = -32767; i <= 32767; ++i) {
        const float x = static_cast<float>(i) * weights.radius / 32767.0f;
        weights.table.push_back(Common::computeExpf(-tightness * x * x));
    }
    return weights;
}

// The output pixels of an inner picture filled by mirroring: first the side columns from the
// columns beyond the first and last, then whole top and bottom rows likewise.
std::vector<float> mirrorFilled(const std::vector<float>& image, const Window& window)
{
    const int width = window.width();
    const int height = window.height();
    std::vector<float> filled = image;
    const auto copy = [&](int toX, int toY, int fromX, int fromY) {
        for (int c = 0; c < 3; ++c) {
            filled[(size_t(toY) * width + toX) * 3 + c] = filled[(size_t(fromY) * width + fromX) * 3 + c];
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int k = 0; k < window.padLeft; ++k) {
            copy(window.padLeft - 1 - k, y, window.padLeft + 1 + k, y);
        }
        const int last = width - 1 - window.padRight;
        for (int k = 1; k <= window.padRight; ++k) {
            copy(last + k, y, last - k, y);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int k = 0; k < window.padTop; ++k) {
            copy(x, window.padTop - 1 - k, x, window.padTop + 1 + k);
        }
        const int last = height - 1 - window.padBottom;
        for (int k = 1; k <= window.padBottom; ++k) {
            copy(x, last + k, x, last - k);
        }
    }
    return filled;
}

class QuorcoreRendererTest : public InstanceTest {
protected:
    datasets_protobuf::QuorcoreDataset dataset = reconstructionDataset();
    std::vector<uint16_t> base = randomValues<uint16_t>(kBasePixels * 3, 0, 8191, 51);
    std::array<std::vector<int16_t>, 3> details = {randomValues<int16_t>(kBasePixels, -300, 300, 52),
                                                   randomValues<int16_t>(kBasePixels, -300, 300, 53),
                                                   randomValues<int16_t>(kBasePixels, -300, 300, 54)};

    // The descriptor of a QUORCORE clip of picture with the test dataset.
    SharedPtr<IMetaElement> clip(const QuorcorePicture& picture = kPicture)
    {
        return quorcoreClip(&dataset, picture)->clone(Meta::metaTagQuorCorePictureTrackDescriptor());
    }

    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance(const SharedPtr<IMetaElement>& descriptor,
                                                                    const SharedPtr<IMetaElement>& params)
    {
        auto renderer = std::make_unique<QuorcoreReconstructionRendererCuda>();
        const Result configured = renderer->configure(descriptor, params);
        EXPECT_TRUE(configured.isSuccess()) << configured.getMessage();
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new Common::IntraTransformInstance(std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(),
                                               SharedPtr<IMetaElement>(descriptor), 5));
    }

    // A frame of the base image and, from values.detailOffset on, the detail planes, in a device
    // block of bytes (its exact size by default).
    SharedPtr<IAsyncSample> quorcoreFrame(const SharedPtr<IMetaElement>& metadata, const FrameValues& values,
                                          bool withDetail = true, int64_t missingBytes = 0)
    {
        const uint64_t detailBytes = kBasePixels * 2;
        std::vector<uint8_t> bytes(withDetail ? values.detailOffset + 3 * detailBytes : kBasePixels * 6);
        std::memcpy(bytes.data(), base.data(), kBasePixels * 6);
        for (size_t k = 0; withDetail && k < 3; ++k) {
            std::memcpy(bytes.data() + values.detailOffset + k * detailBytes, details[k].data(), detailBytes);
        }
        bytes.resize(bytes.size() - static_cast<size_t>(missingBytes));
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, bytes.size());
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), bytes.data(), bytes.size(), cudaMemcpyHostToDevice));
        return makeSample(0, metadata, block);
    }

    // Frames of the default values through the clip's instance: tables uploaded, a 140 x 80
    // picture.
    TwoQueueCase reconstructedFrames()
    {
        TwoQueueCase c;
        c.makeInstance = [this] { return instance(clip(), parameters(0, 0)); };
        c.makeInput = [this](int) {
            const FrameValues values;
            return quorcoreFrame(quorcoreFrameMetadata(values), values);
        };
        c.rowBytes = 140 * 12;
        c.rows = 80;
        return c;
    }

    // Pushes frame and returns the output's width x height pixels (three floats each).
    std::vector<float> render(QuorImageSdk::Transform::ITransformInstance& transform,
                              const SharedPtr<IAsyncSample>& frame, int width, int height,
                              SharedPtr<IAsyncSample>* kept = nullptr)
    {
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(transform, frame, output);
        EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        if (!pushed.isSuccess()) {
            return {};
        }
        EXPECT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
        const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch());
        std::vector<float> pixels(size_t(width) * height * 3);
        EXPECT_CUDA_OK(cudaMemcpy2D(pixels.data(), size_t(width) * 12, output->getBuffer()->data(), pitch,
                                    size_t(width) * 12, height, cudaMemcpyDeviceToHost));
        if (kept) {
            *kept = output;
        }
        return pixels;
    }

    // What the full reconstruction of a frame gives at window: the dithering data and filters
    // the image core gives a configuration of its own, placed, weighted and windowed here.
    std::vector<float> expectedReconstruction(const SharedPtr<IMetaElement>& descriptor,
                                              const SharedPtr<IMetaElement>& params, const FrameValues& values,
                                              const Window& window)
    {
        QuorcoreReconstructionConfig config(SharedPtr<IMetaElement>(descriptor), params->clone(nullptr), true);
        config.updateDithering(values.ditherSigma, values.ditherSaturation);
        Dithering dithering;
        for (const auto& entry : config.inverseDitheringNoise()) {
            dithering.noise.push_back({entry.red, entry.green, entry.blue});
        }
        dithering.lineOffsets = config.ditheringLineOffsets();
        const std::vector<uint16_t>& lookup = config.ditheringLineOffsetIndexLookup();
        dithering.params = {uint32_t(dithering.noise.size()), uint32_t(dithering.lineOffsets.size()),
                            values.lineOffsetSeed < lookup.size() ? lookup[values.lineOffsetSeed] : 0u,
                            values.frameOffset};

        DecomposeArgs filters{};
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 5; ++k) {
                filters.highPassFilters[c][k] = config.hfPredictionFilters()[c][k];
                filters.lowPassFilters[c][k] = config.hfPredictionFilters()[3 + c][k];
            }
        }
        const Bands bands = decompose(base, kBaseWidth, kBaseHeight, filters, dithering, config.ditheringEnabled());

        const PlacedTaps low = placeTaps(config.lowPassKernels());
        const PlacedTaps high = placeTaps(config.highPassKernels());
        const HyperplaneWeights weights = hyperplaneWeights(kTightness);
        ReconstructArgs args{};
        args.srcLeft = window.srcLeft;
        args.srcTop = window.srcTop;
        args.srcRight = window.srcRight;
        args.srcBottom = window.srcBottom;
        args.padLeft = window.padLeft;
        args.padTop = window.padTop;
        args.weightRadius = weights.radius;
        args.detailScale = values.detailScale;
        std::memcpy(args.lowPassTable, low.table, sizeof(args.lowPassTable));
        std::memcpy(args.highPassTable, high.table, sizeof(args.highPassTable));
        const std::vector<float> inner =
            reconstruct(bands, details, args, {low.taps, low.offset, high.taps, high.offset}, weights.table,
                        window.width(), window.height(), 0.0f);
        return mirrorFilled(inner, window);
    }

    // What a proxy frame gives: the samples of the source rectangle of a base image baseWidth
    // samples wide (the first pixels of `base`), as floats at the pads, mirrored into them.
    std::vector<float> expectedProxy(int baseWidth, const Window& window) const
    {
        std::vector<float> image(size_t(window.width()) * window.height() * 3, 0.0f);
        for (int y = window.srcTop; y < window.srcBottom; ++y) {
            for (int x = window.srcLeft; x < window.srcRight; ++x) {
                const size_t to =
                    (size_t(window.padTop + y - window.srcTop) * window.width() + window.padLeft + x - window.srcLeft) *
                    3;
                for (int c = 0; c < 3; ++c) {
                    image[to + c] = static_cast<float>(base[(size_t(y) * baseWidth + x) * 3 + c]);
                }
            }
        }
        return mirrorFilled(image, window);
    }
};

TEST_F(QuorcoreRendererTest, ReconstructsTheWindowAndMirrorsItsOverscan)
{
    // The 136 x 76 picture at (2, 2) with overscans of 4: source 0 .. 140 x 0 .. 80 with pads of 2
    // on every side, 144 x 84 pixels.
    const auto descriptor = clip({140, 80, 2, 2, 136, 76});
    const auto params = parameters(4, 4);
    auto transform = instance(descriptor, params);
    const FrameValues values;
    // X = Y = 2 and overscan 4: the source starts at max(2 - 4, 0) = 0 with pads of 4 - 2 = 2; it
    // ends at min(2 + 136 + 4, 140) = 140 with pads of 4 - (140 - 138) = 2 (rows likewise).
    const Window window{0, 140, 0, 80, 2, 2, 2, 2};
    const std::vector<float> expected = expectedReconstruction(descriptor, params, values, window);

    SharedPtr<IAsyncSample> output;
    const std::vector<float> image =
        render(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values), 144, 84, &output);
    expectClose(image, expected, "first frame");
    EXPECT_EQ(output->getMetadata()->getSubElement(Meta::metaTagInternal(), 0), nullptr);
    EXPECT_EQ(output->getMetadata()->getRequiredPropertyAs<int32_t>("exposureIndex"), 800);

    // Later frames keep the first frame's dithering data and weights and use their own values.
    FrameValues later = values;
    later.frameOffset = 17;
    later.lineOffsetSeed = 9; // beyond the lookup: the first line offset
    later.detailScale = 1.5f;
    expectClose(render(*transform, quorcoreFrame(quorcoreFrameMetadata(later), later), 144, 84),
                expectedReconstruction(descriptor, params, later, window), "second frame");
}

TEST_F(QuorcoreRendererTest, WithoutNoiseInTheDatasetTheFrameIsReconstructedWithoutDithering)
{
    auto& noise = *dataset.mutable_dithering_noise_vector()->mutable_noise_vector();
    noise.clear_values();
    noise.set_rows(0);
    const auto descriptor = clip();
    const auto params = parameters(0, 0);
    auto transform = instance(descriptor, params);
    const FrameValues values;
    expectClose(render(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values), 140, 80),
                expectedReconstruction(descriptor, params, values, kWholePicture), "undithered");
}

TEST_F(QuorcoreRendererTest, FailuresBeforeTheFirstLaunchLeaveTheFirstFrameToBeRetried)
{
    const auto descriptor = clip();
    const auto params = parameters(0, 0);
    auto transform = instance(descriptor, params);
    const FrameValues values;
    auto failure = [&](const SharedPtr<IAsyncSample>& frame) {
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*transform, frame, output);
        return Failure{pushed.getCode(), pushed.getMessage()};
    };

#if defined(CUDACPU_STANDIN)
    // The first push fails before the weights are staged, so later pushes, which the instance no
    // longer flags as first, must stage them.
    cudacpu::testing::failNextCall("cudaHostAlloc", cudaErrorMemoryAllocation);
    EXPECT_EQ(failure(quorcoreFrame(quorcoreFrameMetadata(values), values)).code, 11);
    // Reported as a Result, the failed allocation leaves no error on the thread.
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
#endif
    // These fail before any launch and before the dithering data is stored.
    auto withoutInternal = quorcoreFrameMetadata(values);
    withoutInternal->removeSubElement(Meta::metaTagInternal(), 0);
    EXPECT_EQ(failure(quorcoreFrame(withoutInternal, values)),
              (Failure{7, "QuorcoreReconstruction: the frame metadata has no \"internal\" element with the frame's "
                          "decoding values."}));
    EXPECT_NE(failure(quorcoreFrame(quorcoreFrameMetadata(values, {Meta::metaKeyDitherSigma()}), values)).code, 0);
    EXPECT_EQ(failure(quorcoreFrame(quorcoreFrameMetadata(values), values, true, 1)).code, 7)
        << "a detail plane cut short";
    EXPECT_EQ(failure(quorcoreFrame(quorcoreFrameMetadata(values), values, false, 1)).code, 7)
        << "a base image cut short";
    FrameValues oddOffset = values;
    ++oddOffset.detailOffset;
    EXPECT_EQ(failure(quorcoreFrame(quorcoreFrameMetadata(oddOffset), oddOffset)),
              (Failure{7, "QuorcoreReconstruction: the 16-bit detail planes cannot start at the odd byte offset "
                          "16865."}));

    expectClose(render(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values), 140, 80),
                expectedReconstruction(descriptor, params, values, kWholePicture), "the first frame that renders");
}

#if defined(CUDACPU_STANDIN)
TEST_F(QuorcoreRendererTest, AProxyFrameRunsOnlyTheCropAndAHorizontalOverscanOnlyTheSideFill)
{
    // "fullBase": the base image itself, without dithering, in 3 x 5 crop blocks.
    const FrameValues values;
    auto transform = instance(clip(), parameters(0, 0, "fullBase"));
    std::vector<float> plain(base.begin(), base.end());
    const auto before = cudacpu::testing::blockCounts();
    EXPECT_EQ(render(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values, false), 70, 40), plain);
    auto after = cudacpu::testing::blockCounts();
    EXPECT_EQ(after.loops - before.loops, 15u);
    EXPECT_EQ(after.fibers, before.fibers);

    // The 136-wide picture at 2 (1 in the base image) with an overscan of 2: all 70 base columns
    // and a pad column on each side, filled by the side fill in 1 x 2 blocks; no rows to fill.
    auto overscan = instance(clip({140, 80, 2, 0, 136, 80}), parameters(2, 0, "fullBase"));
    const std::vector<float> image =
        render(*overscan, quorcoreFrame(quorcoreFrameMetadata(values), values, false), 72, 40);
    const auto last = cudacpu::testing::blockCounts();
    EXPECT_EQ(last.loops - after.loops, 15u + 2u);
    EXPECT_EQ(last.fibers, after.fibers);
    ASSERT_EQ(image.size(), 72u * 40 * 3);
    EXPECT_EQ(image[3 * 72 * 5], plain[3 * (70 * 5 + 1)]) << "column 0 of row 5 mirrors base column 1";
    EXPECT_EQ(image[3 * (72 * 5 + 1)], plain[3 * (70 * 5)]);
    EXPECT_EQ(image[3 * (72 * 5 + 71)], plain[3 * (70 * 5 + 68)]) << "the last column mirrors base column 68";
}

TEST_F(QuorcoreRendererTest, AFrameOnAnotherQueueWaitsForTheTableUploadAlsoAfterARefusedFirstFrame)
{
    // Refused by the render before anything is uploaded: detail planes at an odd byte.
    FrameValues oddOffset;
    ++oddOffset.detailOffset;
    TwoQueueCase c = reconstructedFrames();
    c.makeRefusedInput = [&] { return quorcoreFrame(quorcoreFrameMetadata(oddOffset), oddOffset); };
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using QuorcoreReconstructionTeardownFailureSweep = QuorcoreRendererTest;

TEST_F(QuorcoreReconstructionTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    expectEveryTeardownFailureToBeConsumed(reconstructedFrames(), *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using QuorcoreReconstructionPushFailureSweep = QuorcoreRendererTest;

TEST_F(QuorcoreReconstructionPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    sweepPushFailures(pushSweepCaseOf(reconstructedFrames()), *m_allocator);
}

TEST_F(QuorcoreRendererTest, AFailedLaunchIsReported)
{
    auto transform = instance(clip(), parameters(0, 0));
    const FrameValues values;
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    SharedPtr<IAsyncSample> output;
    const Result failed = push(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values), output);
    EXPECT_EQ((Failure{failed.getCode(), failed.getMessage()}),
              (Failure{1, "Failure running QuorcoreReconstruction cuda kernel: cudaErrorLaunchOutOfResources."}));
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}
#endif

TEST_F(QuorcoreRendererTest, HalfAndQuarterBaseFramesCropTheReducedBaseImage)
{
    // The 120 x 72 picture at (8, 4) of 140 x 80. The proxy modes scale the stored and window
    // sizes v to (v + 2) / 4 or (v + 4) / 8, the offsets to v / 4 or v / 8 and the base image to
    // (v + 1) / 2 or (v + 2) / 4; the overscans stay.
    struct Case {
        const char* mode;
        int overscan;
        int baseWidth;
        Window window;
    };
    const Case cases[] = {
        // Stored 35 x 20, window 30 x 18 at (2, 1), base 35 x 20, overscan 4: source 0 .. 35 with
        // pads 4 - 2 = 2 and 4 - (35 - 32) = 1, rows 0 .. 20 with pads 4 - 1 = 3 and 4 - (20 - 19) = 3.
        {"halfBase", 4, 35, {0, 35, 0, 20, 2, 1, 3, 3}},
        // Stored 18 x 10, window 15 x 9 at (1, 0), base 18 x 10, overscan 2: source 0 .. 18 with
        // pads 2 - 1 = 1 and 0, rows 0 .. 10 with pads 2 and 2 - (10 - 9) = 1.
        {"quarterBase", 2, 18, {0, 18, 0, 10, 1, 0, 2, 1}},
    };
    const FrameValues values;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto transform = instance(clip({140, 80, 8, 4, 120, 72}), parameters(c.overscan, c.overscan, c.mode));
        const std::vector<float> image = render(*transform, quorcoreFrame(quorcoreFrameMetadata(values), values, false),
                                                c.window.width(), c.window.height());
        EXPECT_EQ(image, expectedProxy(c.baseWidth, c.window));
    }
}

TEST_F(QuorcoreRendererTest, ReportsItsBuffersAndItsUploadsUntilARenderMadeThem)
{
    QuorcoreReconstructionRendererCuda renderer;
    ASSERT_TRUE(renderer.configure(clip({140, 80, 2, 2, 136, 76}), parameters(4, 4)).isSuccess());
    EXPECT_EQ(renderer.getInputAccessPolicy(), 1);
    EXPECT_EQ(renderer.getIntermediateBufferSize(), 0u);
    EXPECT_EQ(renderer.getOutputBufferSize(), 144u * 84 * 12);
    EXPECT_EQ(renderer.getExtraBufferSize(), 0u);
    // Until a render has uploaded the weights and the dithering data, whatever the first-frame flag.
    EXPECT_TRUE(renderer.updateFrame({}, m_queue.get(), true));
    EXPECT_TRUE(renderer.updateFrame({}, m_queue.get(), false));
    const FrameValues values;
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    renderer.renderSample(quorcoreFrame(quorcoreFrameMetadata(values), values), m_queue.get(), *m_allocator,
                          *m_allocator, block, metadata, keepAlive);
    EXPECT_FALSE(renderer.updateFrame({}, m_queue.get(), true)) << "everything is uploaded";
    ForeignQueue foreign;
    QuorcoreReconstructionRendererCuda unconnected;
    ASSERT_TRUE(unconnected.configure(clip(), parameters(0, 0)).isSuccess());
    EXPECT_EQ(thrownFailure([&] { unconnected.updateFrame({}, &foreign, true); }),
              (Failure{5, "QuorcoreReconstructionCuda: Invalid processingQueueProvider type."}));
    EXPECT_EQ(thrownFailure([&] { renderer.resetTemporalState(); }),
              (Failure{10, "QuorcoreReconstructionRenderer doesn't support resetTemporalState()."}));
}

TEST_F(QuorcoreRendererTest, ConfigureAcceptsTheTwoFilterShapesOnly)
{
    QuorcoreReconstructionRendererCuda renderer;
    dataset = reconstructionDataset(4, 0.25f);
    EXPECT_TRUE(renderer.configure(clip(), parameters(0, 0)).isSuccess()) << "(4, 1, 5, 2)";
    dataset = reconstructionDataset(3, 0.0f);
    EXPECT_EQ(thrownFailure([&] { renderer.configure(clip(), parameters(0, 0)); }),
              (Failure{7, "Unsupported filter kernels"}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
