// The AfaScaler's renderer: what it tells its instance, whole frames in one and two stages against
// the CPU reference applied stage by stage, reconfiguration, the renoise tables it stages and the
// failures it reports.
#include "QuorImageSdkTransforms/Cuda/AfaScaler/AfaScalerRendererCuda.h"

#include "AfaScalerReference.h"
#include "AfaScalerTestClips.h"
#include "CicTestMetadata.h"
#include "CudaPlatformTestSupport.h"
#include "HostLutStores.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/TextureMemBlock.h"
#include "TeardownFailures.h"
#include "TestClips.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {
namespace {

using namespace TestSupport;
using Common::AfaScaler::AfaScalerConfig;
using Common::AfaScaler::FilterBankSet;
using QuorImageSdk::Metadata::metaKeyPitch;

const AfaGeometry kPicture{100, 60, 0, 0, 100, 60};

SharedPtr<IMetaElement> gen2Color()
{
    return afaGen2Picture(afaPictureMembers(kPicture));
}

SharedPtr<IMetaElement> gen3Mono()
{
    return afaGen3Picture(afaPictureMembers(kPicture, "monochrome/float", "Telu3"));
}

// The banks of one stage of a configuration as the reference takes them.
StageBanks banksOf(const FilterBankSet& horizontal, const FilterBankSet& vertical)
{
    return {horizontal[1], horizontal[0], vertical[1], vertical[0],
            horizontal[3], horizontal[2], vertical[3], vertical[2]};
}

// Frame metadata with the values the image core reads and the input pitch.
SharedPtr<IMetaElement> frameWith(const std::string& exposureIndex, uint64_t pitch)
{
    auto metadata = readMetadataXml(frame("0", exposureIndex, "5600", "0"));
    metadata->setPropertyAs(metaKeyPitch(), pitch);
    return metadata;
}

class AfaScalerRendererTest : public InstanceTest {
protected:
    std::unique_ptr<AfaScalerRendererCuda> configured(const SharedPtr<IMetaElement>& picture, int32_t width,
                                                      int32_t height)
    {
        auto renderer = std::make_unique<AfaScalerRendererCuda>();
        const Result result = renderer->configure(picture, afaParameters(width, height));
        EXPECT_TRUE(result.isSuccess()) << result.getMessage();
        return renderer;
    }

    // Renders one frame of input (tight rows of `channels` floats a sample) and returns the output
    // without the pitch's padding.
    std::vector<float> render(AfaScalerRendererCuda& renderer, const std::vector<float>& input, int channels,
                              int32_t outputWidth, int32_t outputHeight, bool firstFrame = true,
                              bool* uploads = nullptr, int32_t storedWidth = 100,
                              const std::string& exposureIndex = "800", int64_t position = 3)
    {
        const uint64_t pitch = uint64_t(storedWidth) * channels * 4;
        const SharedPtr<IMetaElement> metadata = frameWith(exposureIndex, pitch);
        const bool staged = renderer.updateFrame(metadata, m_queue.get(), firstFrame);
        if (uploads) {
            *uploads = staged;
        }
        SharedPtr<IMemoryBlock> source = deviceBlock(*m_allocator, input.size() * 4);
        EXPECT_CUDA_OK(cudaMemcpy(source->data(), input.data(), input.size() * 4, cudaMemcpyHostToDevice));
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> outputMetadata;
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        renderer.renderSample(makeSample(position, metadata, source), m_queue.get(), *m_allocator, *m_allocator, block,
                              outputMetadata, keepAlive);
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        const auto outputPitch = outputMetadata->getRequiredPropertyAs<uint32_t>(metaKeyPitch());
        const size_t rowBytes = size_t(outputWidth) * channels * 4;
        std::vector<float> values(rowBytes / 4 * outputHeight);
        EXPECT_CUDA_OK(cudaMemcpy2D(values.data(), rowBytes, block->data(), outputPitch, rowBytes, outputHeight,
                                    cudaMemcpyDeviceToHost));
        return values;
    }

    // An intra instance around a renderer that scales picture to width x height.
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instanceOf(const SharedPtr<IMetaElement>& picture,
                                                                      int32_t width, int32_t height)
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            configured(picture, width, height), std::make_shared<TransformPlatformToolsCuda>(),
            picture->clone(QuorImageSdk::Metadata::metaTagUncompressedPictureTrackDescriptor()), 7));
    }

    // A frame of input (rows of pitch bytes) in a device block, at an exposure index.
    SharedPtr<IAsyncSample> frameOf(const std::vector<float>& input, const std::string& exposureIndex, uint64_t pitch)
    {
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, input.size() * 4);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), input.data(), input.size() * 4, cudaMemcpyHostToDevice));
        return makeSample(3, frameWith(exposureIndex, pitch), block);
    }

    // Frames of the third-generation mono picture at an exposure index, scaled to 50 x 30: filter
    // banks, and the renoise and noise tables of that index.
    TwoQueueCase gen3Frames(const std::string& exposureIndex)
    {
        TwoQueueCase c;
        c.makeInstance = [this] { return instanceOf(gen3Mono(), 50, 30); };
        c.makeInput = [this, exposureIndex, input = randomValues(100 * 60, 0.0f, 60000.0f, 24)](int) {
            return frameOf(input, exposureIndex, 400);
        };
        c.rowBytes = 50 * 4;
        c.rows = 30;
        return c;
    }
};

TEST_F(AfaScalerRendererTest, CascadedStagesEqualTheReferenceAppliedStageByStage)
{
    const struct {
        int32_t outputWidth;
        int32_t outputHeight;
        size_t stages;
        // Bytes of the images between the stages: the first's output, and the second's.
        uint64_t intermediateBytes;
    } cases[] = {
        // Ratio 20/9 both ways: 10/9, then 2/1, through a 90 x 54 image.
        {45, 27, 2, uint64_t{90} * 54 * 12},
        // Ratios 25/3 and 60/7: 25/24 and 15/14, then three stages of 2, through 96 x 56, 48 x 28
        // and 24 x 14 images in two buffers.
        {12, 7, 4, (uint64_t{96} * 56 + 48 * 28) * 12},
    };
    const std::vector<float> input = randomValues(100 * 60 * 3, 0.0f, 60000.0f, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outputWidth) + " x " + std::to_string(c.outputHeight));
        auto renderer = configured(gen2Color(), c.outputWidth, c.outputHeight);
        EXPECT_EQ(renderer->getInputAccessPolicy(), 1);
        EXPECT_EQ(renderer->getIntermediateBufferSize(), c.intermediateBytes);
        EXPECT_EQ(renderer->getOutputBufferSize(), uint64_t(c.outputWidth) * c.outputHeight * 3 * 4);
        EXPECT_EQ(renderer->getExtraBufferSize(), 0u);

        AfaScalerConfig config(gen2Color(), afaParameters(c.outputWidth, c.outputHeight), true);
        ASSERT_EQ(config.getStageCount(), c.stages);
        // Earlier material: linear banks only, no conversion, no renoise.
        EXPECT_EQ(config.first().adaptive, 0);
        EXPECT_EQ(config.first().toYcbcr, 0);
        EXPECT_EQ(config.stage(c.stages - 1).toRgb, 0);
        EXPECT_EQ(config.first().renoiseLevel, 0.0f);
        const RenoiseTables none;
        std::vector<float> expected = input;
        uint32_t pitch = 100 * 12;
        for (size_t index = 0; index < c.stages; ++index) {
            AfaScaler_data stage = config.stage(index);
            stage.inputPitch = pitch;
            expected = referenceScale<3>(
                stage, expected, banksOf(config.getHorizontalBanks(index), config.getVerticalBanks(index)), none);
            pitch = static_cast<uint32_t>(stage.outputWidth) * 12;
        }

        const std::vector<float> actual = render(*renderer, input, 3, c.outputWidth, c.outputHeight);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            ASSERT_NEAR(actual[i], expected[i], 2.0e-5f * std::max(1.0f, std::fabs(expected[i]))) << i;
        }
    }
}

TEST_F(AfaScalerRendererTest, OutputColumnAndRowZeroSampleTheDisplayWindowAtAnyOffset)
{
    // Red holds the stored column, green the stored row: a filter that keeps ramps shows which
    // input position an output sample comes from. The window is 64 x 56 at (offset, offset).
    constexpr int32_t kStoredWidth = 176;
    constexpr int32_t kStoredHeight = 164;
    std::vector<float> input(size_t{kStoredWidth} * kStoredHeight * 3, 0.0f);
    for (int32_t row = 0; row < kStoredHeight; ++row) {
        for (int32_t column = 0; column < kStoredWidth; ++column) {
            float* pixel = &input[(size_t(row) * kStoredWidth + column) * 3];
            pixel[0] = static_cast<float>(column);
            pixel[1] = static_cast<float>(row);
        }
    }
    struct Scale {
        const char* name;
        int32_t outputWidth;
        int32_t outputHeight;
        // Bytes of the image between the stages: the height that grows is scaled by the second.
        uint64_t intermediateBytes;
    };
    const Scale scales[] = {{"one stage, 1:1", 64, 56, 0},
                            {"two stages, 4:1", 16, 14, 32 * 28 * 12},
                            {"two stages, 4:1 across and 1:2 down", 16, 112, 32 * 56 * 12}};
    for (const Scale& scale : scales) {
        for (const int32_t offset : {0, 31, 32, 40, 100}) {
            SCOPED_TRACE(std::string(scale.name) + ", offset " + std::to_string(offset));
            const SharedPtr<IMetaElement> picture =
                afaGen2Picture(afaPictureMembers({kStoredWidth, kStoredHeight, offset, offset, 64, 56}));
            auto renderer = configured(picture, scale.outputWidth, scale.outputHeight);
            ASSERT_EQ(renderer->getIntermediateBufferSize(), scale.intermediateBytes);
            const std::vector<float> output =
                render(*renderer, input, 3, scale.outputWidth, scale.outputHeight, true, nullptr, kStoredWidth);
            // Output sample 0 covers the first ratio input samples of the window: its centre is
            // (ratio - 1) / 2 past the window's first column and row.
            const float ratioX = 64.0f / static_cast<float>(scale.outputWidth);
            const float ratioY = 56.0f / static_cast<float>(scale.outputHeight);
            const float centreX = static_cast<float>(offset) + (ratioX - 1.0f) / 2.0f;
            const float centreY = static_cast<float>(offset) + (ratioY - 1.0f) / 2.0f;
            EXPECT_NEAR(output[0], centreX, 0.5f) << "column";
            EXPECT_NEAR(output[1], centreY, 0.5f) << "row";
            // Inside the picture, every sample lies ratio input samples after the previous one (the
            // banks' 32 phases place it to a 32th of an input sample per stage).
            const size_t middle = (size_t(scale.outputHeight / 2) * scale.outputWidth + scale.outputWidth / 2) * 3;
            EXPECT_NEAR(output[middle], centreX + ratioX * static_cast<float>(scale.outputWidth / 2), 0.1f);
            EXPECT_NEAR(output[middle + 1], centreY + ratioY * static_cast<float>(scale.outputHeight / 2), 0.1f);
        }
    }
}

TEST_F(AfaScalerRendererTest, AReconfiguredRendererRendersLikeAFreshOne)
{
    const std::vector<float> input = randomValues(100 * 60 * 3, 0.0f, 60000.0f, 22);
    const std::vector<float> fresh = render(*configured(gen2Color(), 45, 27), input, 3, 45, 27);

    // One stage first, then two: the second stage needs the banks of the new configuration.
    auto renderer = configured(gen2Color(), 60, 40);
    EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);
    render(*renderer, input, 3, 60, 40);
    ASSERT_TRUE(renderer->configure(gen2Color(), afaParameters(45, 27)).isSuccess());
    EXPECT_EQ(render(*renderer, input, 3, 45, 27, false), fresh);

    // Configured twice before a frame, and again after a frame that failed before its upload.
    auto again = configured(gen2Color(), 60, 40);
    ASSERT_TRUE(again->configure(gen2Color(), afaParameters(45, 27)).isSuccess());
    EXPECT_TRUE(again->updateFrame(frameWith("800", 1200), m_queue.get(), true));
    EXPECT_EQ(renderSampleOnForeignQueue(*again, makeSample(0, frameWith("800", 1200), deviceBlock(*m_allocator, 16)),
                                         *m_allocator),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    ASSERT_TRUE(again->configure(gen2Color(), afaParameters(45, 27)).isSuccess());
    EXPECT_EQ(render(*again, input, 3, 45, 27, false), fresh);
}

// What a third-generation monochrome frame at a position becomes at 50 x 30: the reference with
// the banks and the renoise and noise tables the core gives at the exposure index, and the frame number
// of the position after the clip's start frame (17), modulo 2^64.
std::vector<float> expectedThirdGenerationFrame(const std::vector<float>& input, const std::string& exposureIndex,
                                                uint64_t frameNumber = 3 + 17)
{
    AfaScalerConfig config(gen3Mono(), afaParameters(50, 30), true);
    EXPECT_EQ(config.getStageCount(), 1u);
    config.updateFrameParameters(*frameWith(exposureIndex, 400));
    HostLutReader reader;
    Common::LutStore<float> lumaRenoise;
    Common::LutStore<float> patch;
    Common::LutStore<float> noiseSigma;
    for (Common::LutStore<float>* store : {&lumaRenoise, &patch, &noiseSigma}) {
        store->setUp(std::make_shared<HostLutDevice>());
    }
    config.uploadYcbcrRenoiseLut(lumaRenoise, reader.allocator());
    config.uploadRenoisePatch(patch, reader.allocator());
    config.uploadScalerNoiseLuts(noiseSigma, reader.allocator());
    const RenoiseTables tables{reader.contents(noiseSigma), reader.contents(patch), reader.contents(lumaRenoise)};
    AfaScaler_data stage = config.first();
    stage.inputPitch = 400;
    EXPECT_EQ(config.getClipStartFrameNumber(), 17u);
    stage.frameNumber = frameNumber;
    return referenceScale<1>(stage, input, banksOf(config.getHorizontalFirst(), config.getVerticalFirst()), tables);
}

void expectFrameNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_NEAR(actual[i], expected[i], 2.0e-5f * std::max(1.0f, std::fabs(expected[i]))) << what << " " << i;
    }
}

TEST_F(AfaScalerRendererTest, ThirdGenerationTablesAreStagedWhenTheCoreChangesThem)
{
    auto renderer = configured(gen3Mono(), 50, 30);
    const std::vector<float> input = randomValues(100 * 60, 0.0f, 60000.0f, 23);
    // Not flagged as a first frame: what it staged alone makes later frames wait.
    bool uploads = false;
    const std::vector<float> first = render(*renderer, input, 1, 50, 30, false, &uploads);
    EXPECT_TRUE(uploads);
    const std::vector<float> atIndex800 = expectedThirdGenerationFrame(input, "800");
    expectFrameNear(first, atIndex800, "exposure index 800");
    // Nothing changed: nothing to wait for.
    EXPECT_FALSE(renderer->updateFrame(frameWith("800", 400), m_queue.get(), false));
    // Another exposure index moves the counters of the renoise and noise-sigma nodes; the frame is
    // renoised with the new tables.
    const std::vector<float> later = render(*renderer, input, 1, 50, 30, false, &uploads, 100, "3200");
    EXPECT_TRUE(uploads);
    const std::vector<float> atIndex3200 = expectedThirdGenerationFrame(input, "3200");
    ASSERT_NE(atIndex3200, atIndex800) << "the exposure index shows in the frame";
    expectFrameNear(later, atIndex3200, "exposure index 3200");
}

// The renoise pattern follows the frame number, the display position after the clip's start frame:
// at the positions of a stream without an end up to INT64_MAX, it wraps as an unsigned number.
TEST_F(AfaScalerRendererTest, TheFrameNumberOfAnyPositionIsItsSumWithTheStartFrameModulo2To64)
{
    const std::vector<float> input = randomValues(100 * 60, 0.0f, 60000.0f, 25);
    const struct {
        int64_t position;
        uint64_t frameNumber;
    } rows[] = {
        {0, 17},
        {std::numeric_limits<int64_t>::max(), (uint64_t{1} << 63) + 16},
    };
    auto renderer = configured(gen3Mono(), 50, 30);
    for (const auto& row : rows) {
        expectFrameNear(render(*renderer, input, 1, 50, 30, true, nullptr, 100, "800", row.position),
                        expectedThirdGenerationFrame(input, "800", row.frameNumber),
                        ("position " + std::to_string(row.position)).c_str());
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(AfaScalerRendererTest, AFrameOnAnotherQueueWaitsForTheTableUploadAlsoAfterARefusedFirstFrame)
{
    TwoQueueCase c = gen3Frames("800");
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using AfaScalerTeardownFailureSweep = AfaScalerRendererTest;

TEST_F(AfaScalerTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // Filter banks in texture tables, and an output block of its own.
    const SharedPtr<IMetaElement> picture = afaGen2Picture(afaPictureMembers({16, 8, 0, 0, 16, 8}));
    const std::vector<float> input = randomValues(16 * 8 * 3, 0.0f, 60000.0f, 24);
    TwoQueueCase c;
    c.makeInstance = [&] { return instanceOf(picture, 8, 4); };
    c.makeInput = [&](int) { return frameOf(input, "800", 16 * 12); };
    c.rowBytes = 8 * 12;
    c.rows = 4;
    expectAFailedReleaseLeavesAnotherQueuesPushAlone(c, *m_allocator);
    expectEveryTeardownFailureToBeConsumed(c, *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using AfaScalerPushFailureSweep = AfaScalerRendererTest;

TEST_F(AfaScalerPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // Another exposure index stages the renoise and noise-sigma tables again.
    const TwoQueueCase atIndex800 = gen3Frames("800");
    const TwoQueueCase atIndex3200 = gen3Frames("3200");
    PushSweepCase c = pushSweepCaseOf(atIndex800);
    c.makeInput = [&](int settings, int position) {
        return (settings == 0 ? atIndex800 : atIndex3200).makeInput(position);
    };
    c.retunes = true;
    sweepPushFailures(c, *m_allocator);
}
#endif

TEST_F(AfaScalerRendererTest, TheStagedNoiseTablesAreThoseOfTheCore)
{
    AfaScalerConfig config(gen3Mono(), afaParameters(50, 30), true);
    auto hostAllocator = [] {
        SharedPtr<IMemoryAllocator> allocator;
        const SharedPtr<QuorImageSdk::Platform::IComputeDevice> device(new CudaComputeDevice(0));
        EXPECT_TRUE(device->createPinnedHostMemoryAllocator(0, allocator).isSuccess());
        return allocator;
    }();
    auto textures = std::make_shared<CudaTextureLutDevice<float>>(0, 0);
    Common::LutStore<float> lumaRenoise;
    Common::LutStore<float> patch;
    Common::LutStore<float> noiseSigma;
    lumaRenoise.setUp(textures);
    patch.setUp(textures);
    noiseSigma.setUp(textures);

    EXPECT_TRUE(config.uploadYcbcrRenoiseLut(lumaRenoise, hostAllocator.get()));
    EXPECT_TRUE(config.uploadRenoisePatch(patch, hostAllocator.get()));
    EXPECT_TRUE(config.uploadScalerNoiseLuts(noiseSigma, hostAllocator.get()));
    EXPECT_EQ(noiseSigma.getDims(), (std::vector<size_t>{196608}));
    EXPECT_EQ(patch.getDims(), (std::vector<size_t>{1024}));
    EXPECT_EQ(lumaRenoise.getDims(), (std::vector<size_t>{65536}));

    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    const auto* handles = static_cast<const TextureHandles*>(noiseSigma.getDeviceData(*m_queue, keepAlive));
    std::vector<float> reciprocals(196608);
    ASSERT_CUDA_OK(cudaMemcpy(reciprocals.data(), handles->linear, reciprocals.size() * 4, cudaMemcpyDeviceToHost));
    std::vector<double> y(65536), cb(65536), cr(65536);
    ASSERT_EQ(config.getMainCic().getQuor3SdkImageCore()->getYcbCrNoiseLutNode(31, 16, y.data(), cb.data(), cr.data()),
              0);
    for (size_t i = 0; i < 65536; i += 97) {
        EXPECT_EQ(reciprocals[3 * i], static_cast<float>(1.0 / (std::ldexp(1.0, -52) + y[i]))) << i;
        EXPECT_EQ(reciprocals[3 * i + 1], static_cast<float>(1.0 / (std::ldexp(1.0, -52) + cb[i]))) << i;
        EXPECT_EQ(reciprocals[3 * i + 2], static_cast<float>(1.0 / (std::ldexp(1.0, -52) + cr[i]))) << i;
    }

    // Unchanged counters stage nothing; a new exposure index re-stages the two tables, never the patch.
    EXPECT_FALSE(config.uploadYcbcrRenoiseLut(lumaRenoise, hostAllocator.get()));
    EXPECT_FALSE(config.uploadRenoisePatch(patch, hostAllocator.get()));
    EXPECT_FALSE(config.uploadScalerNoiseLuts(noiseSigma, hostAllocator.get()));
    EXPECT_FALSE(noiseSigma.hasPendingTable());
    config.updateFrameParameters(*frameWith("1600", 400));
    EXPECT_TRUE(config.uploadYcbcrRenoiseLut(lumaRenoise, hostAllocator.get()));
    EXPECT_FALSE(config.uploadRenoisePatch(patch, hostAllocator.get()));
    EXPECT_TRUE(config.uploadScalerNoiseLuts(noiseSigma, hostAllocator.get()));
}

TEST_F(AfaScalerRendererTest, FailuresAreReportedWithTheTransformsTexts)
{
    auto renderer = configured(gen2Color(), 50, 30);
    EXPECT_EQ(thrownFailure([&] { renderer->resetTemporalState(); }),
              (Failure{10, "AfaRenderer doesn't support resetTemporalState()."}));
    ForeignQueue cpuQueue;
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(frameWith("800", 1200), &cpuQueue, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
#if defined(CUDACPU_STANDIN)
    const std::vector<float> input(100 * 60 * 3, 1.0f);
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    EXPECT_EQ(thrownFailure([&] { render(*renderer, input, 3, 50, 30); }),
              (Failure{1, "Failure running AfaScaler cuda kernel: cudaErrorLaunchOutOfResources."}));
#endif
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
