// The debayer's renderer: the paths configure selects, what it tells its instance, the queues it
// refuses, and whole frames through an instance against the CPU reference.
#include "QuorImageSdkTransforms/Cuda/Debayer/DebayerRendererCuda.h"

#include "CudaPlatformTestSupport.h"
#include "DebayerReference.h"
#include "DebayerTestInput.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/PluginTransforms.h"
#include "RecordingPluginHost.h"
#include "TeardownFailures.h"
#include "TestClips.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "Vemo5Reference.h"
#include "Vemo7Reference.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QuorImageSdkTransforms::Cuda::Debayer {
namespace {

using namespace TestSupport;
using QuorImageSdk::Metadata::metaKeyPitch;

// The parameters the factory hands on for a method: the overscan follows it.
SharedPtr<IMetaElement> methodParameters(const char* method)
{
    // Starts from the Debayer defaults and sets the method and both overscans. proxy4x4 gets 0 and
    // every other name gets 6, so "vemo7Hw" gives 6 horizontally and 6 vertically.
    auto parameters = Common::makeDefaultParameters(Common::transformTraits(Common::TransformKind::Debayer));
    parameters->setPropertyAs(Common::debayerKeyDebayerMethod(), method);
    // Building a std::string makes this a comparison of text, not of two char pointers.
    const uint32_t overscan = std::string(method) == Common::debayerMethodProxy4x4() ? 0u : 6u;
    parameters->setPropertyAs(Common::debayerKeyRequiredHorizontalOverscan(), overscan);
    parameters->setPropertyAs(Common::debayerKeyRequiredVerticalOverscan(), overscan);
    return parameters;
}

// The decoded picture of a clip as the debayer receives it in a pipeline.
SharedPtr<IMetaElement> uncompressedInput(const DebayerPicture& picture, const std::string& clip = gen2Clip())
{
    // The clone puts the clip's debayer input under the uncompressed-picture-track tag. The clip
    // defaults to gen2Clip().
    return debayerInput(clip, picture)->clone(QuorImageSdk::Metadata::metaTagUncompressedPictureTrackDescriptor());
}

std::unique_ptr<DebayerRendererCuda> configured(const DebayerPicture& picture, const char* method,
                                                const std::string& clip = gen2Clip())
{
    auto renderer = std::make_unique<DebayerRendererCuda>();
    // The result is checked with EXPECT_TRUE, so a failure marks the test but the renderer is
    // still returned for the caller to use.
    const Result configuredResult = renderer->configure(uncompressedInput(picture, clip), methodParameters(method));
    EXPECT_TRUE(configuredResult.isSuccess()) << configuredResult.getMessage();
    return renderer;
}

TEST(DebayerRendererCuda, ConfigureRefusesAMethodWithoutAPath)
{
    DebayerRendererCuda renderer;
    // An unknown method name is refused with code 10 and the name quoted in the message.
    EXPECT_EQ(thrownFailure([&] { renderer.configure(debayerInput(gen2Clip()), methodParameters("foo")); }),
              (Failure{10, "Unsupported debayer method: 'foo'."}));
    // The configuration's own failures end the call as they are.
    EXPECT_EQ(thrownFailure([&] {
                  // 4097 is odd, so the configuration's even-size check fails with code 7, even on
                  // the proxy path that needs no overscan.
                  renderer.configure(debayerInput(gen2Clip(), {.storedWidth = 4097}), methodParameters("proxy4x4"));
              }),
              (Failure{7, "Height & Width of image must be even for debayer to work!"}));
}

TEST(DebayerRendererCuda, TheOutputBlockHoldsOneOrThreeFloatsAPixel)
{
    // A 4085 x 2149 window gives a proxy of 1022 x 538, each a quarter rounded up (4085 / 4 =
    // 1021.25 becomes 1022, 2149 / 4 = 537.25 becomes 538), times three floats of four bytes.
    const auto proxy = configured({.displayWidth = 4085, .displayHeight = 2149}, "proxy4x4");
    EXPECT_EQ(proxy->getOutputBufferSize(), uint64_t{1022} * 538 * 3 * 4);
    // Unlike the scaler's 0, the debayer reports input access policy 1, and it asks for no
    // intermediate or extra memory.
    EXPECT_EQ(proxy->getInputAccessPolicy(), 1);
    EXPECT_EQ(proxy->getIntermediateBufferSize(), 0u);
    EXPECT_EQ(proxy->getExtraBufferSize(), 0u);

    // Monochrome input takes the conversion whatever the method.
    const auto monochrome = configured({.pixelFormat = "monochrome/ushort"}, "vemo7Hw");
    // One four-byte float for each of 4084 x 2148 pixels, against three floats a pixel on the
    // proxy path.
    EXPECT_EQ(monochrome->getOutputBufferSize(), uint64_t{4084} * 2148 * 4);
}

TEST(DebayerRendererCuda, ResetTemporalStateIsNotSupported)
{
    DebayerRendererCuda renderer;
    // The debayer keeps no temporal state to reset, and it says so with code 10.
    EXPECT_EQ(thrownFailure([&] { renderer.resetTemporalState(); }),
              (Failure{10, "DebayerRenderer doesn't support resetTemporalState()."}));
}

// Fixture whose helpers upload mosaics, wrap renderers in instances and read outputs back without
// padding, using InstanceTest's m_allocator and m_queue.
class DebayerRendererCudaTest : public InstanceTest {
protected:
    // A frame of the picture's samples in a tight device block.
    SharedPtr<IAsyncSample> frameOf(const std::vector<uint16_t>& samples, uint32_t storedWidth)
    {
        // Each sample is two bytes and rows are packed, so the pitch below is storedWidth * 2,
        // widened to 64 bits before the multiply.
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, samples.size() * 2);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), samples.data(), samples.size() * 2, cudaMemcpyHostToDevice));
        return makeSample(0, frameMetadata(uint64_t{storedWidth} * 2), block);
    }

    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instanceOf(std::unique_ptr<DebayerRendererCuda> renderer,
                                                                      const DebayerPicture& picture,
                                                                      const std::string& clip = gen2Clip())
    {
        // Ownership of the renderer moves into the instance, and 91 is passed as it stands. The
        // descriptor is the same uncompressed input the renderer was configured from, so callers
        // must build both from the same picture and clip.
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(), uncompressedInput(picture, clip), 91));
    }

    // The floats of a rendered frame, rows of rowFloats without the pitch's padding.
    std::vector<float> rendered(const SharedPtr<IAsyncSample>& output, size_t rowFloats, size_t rows)
    {
        // Waits for the task before reading, so the copy sees the finished frame; the status must
        // be Done.
        EXPECT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
        // The output pitch can exceed a packed row, so it is read from the output metadata. With
        // 130 RGB pixels a row needs 1560 bytes, and the pitch must be at least that.
        const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint32_t>(metaKeyPitch());
        EXPECT_GE(pitch, rowFloats * 4);
        std::vector<float> values(rowFloats * rows);
        // cudaMemcpy2D copies rowFloats * 4 bytes from each pitched row into a packed host vector,
        // dropping the padding so the result compares directly with the CPU references.
        EXPECT_CUDA_OK(cudaMemcpy2D(values.data(), rowFloats * 4, output->getBuffer()->data(), pitch, rowFloats * 4,
                                    rows, cudaMemcpyDeviceToHost));
        return values;
    }

    // An 8 x 8 mosaic through the proxy path: weights uploaded, a 2 x 2 RGB picture.
    TwoQueueCase proxyFrames()
    {
        // An 8 x 8 rggb window with no offset gives the proxy 8 / 4 = 2 pixels each way.
        const DebayerPicture picture{.pixelFormat = "bayer/rggb/ushort",
                                     .storedWidth = 8,
                                     .storedHeight = 8,
                                     .displayXOffset = 0,
                                     .displayYOffset = 0,
                                     .displayWidth = 8,
                                     .displayHeight = 8};
        TwoQueueCase c;
        // Each makeInstance call configures a new renderer for the same picture.
        c.makeInstance = [this, picture] { return instanceOf(configured(picture, "proxy4x4"), picture); };
        // The mosaic is made once and copied into the lambda, so every input uploads the same
        // samples with a pitch of 8 * 2 bytes.
        c.makeInput = [this, samples = mosaicSamples(8, 8)](int) { return frameOf(samples, 8); };
        // Two RGB float pixels make 24 bytes a row, over 2 rows.
        c.rowBytes = 2 * 3 * 4;
        c.rows = 2;
        return c;
    }
};

TEST_F(DebayerRendererCudaTest, AProxyFrameIsAQuarterSizeRgbPicture)
{
    // A 13 x 9 window whose last blocks reach past the stored picture.
    const DebayerPicture picture{.pixelFormat = "bayer/bggr/ushort",
                                 .storedWidth = 16,
                                 .storedHeight = 12,
                                 .displayXOffset = 3,
                                 .displayYOffset = 2,
                                 .displayWidth = 13,
                                 .displayHeight = 9};
    auto renderer = configured(picture, "proxy4x4");
    // A separate config built from the same input and parameters supplies the launch config and
    // proxy weights the CPU reference needs.
    Common::Debayer::DebayerConfig config(uncompressedInput(picture), methodParameters("proxy4x4"));
    auto instance = instanceOf(std::move(renderer), picture);

    const std::vector<uint16_t> samples = mosaicSamples(16, 12);
    const std::vector<float> expected = referenceProxy(config.getLaunchConfig(), config.getProxyWeights(), samples);
    // The second frame renders with the tables the first one uploaded.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*instance, frameOf(samples, 16), output);
        ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        // ceil(13 / 4) = 4 and ceil(9 / 4) = 3, so each frame is 4 RGB pixels (12 floats) over 3
        // rows. Blocks starting at x = 3 and y = 2 reach x = 18 and y = 13, past the 16 x 12
        // stored picture.
        EXPECT_EQ(rendered(output, 4 * 3, 3), expected);
    }
}

TEST_F(DebayerRendererCudaTest, AReconfiguredRendererWeighsTheProxyWithItsNewPattern)
{
    // Tables staged for a bggr mosaic must not weigh an rggb one.
    DebayerPicture picture{.pixelFormat = "bayer/bggr/ushort",
                           .storedWidth = 8,
                           .storedHeight = 8,
                           .displayXOffset = 0,
                           .displayYOffset = 0,
                           .displayWidth = 8,
                           .displayHeight = 8};
    auto renderer = configured(picture, "proxy4x4");
    // A pitch of 16 bytes is 8 two-byte samples. This update stages the tables for the bggr
    // configuration on m_queue before the reconfigure.
    renderer->updateFrame(frameMetadata(16), m_queue.get(), true);
    // The bggr config is kept so the check below can show that the two patterns give different
    // references.
    const Common::Debayer::DebayerConfig before(uncompressedInput(picture), methodParameters("proxy4x4"));
    picture.pixelFormat = "bayer/rggb/ushort";
    ASSERT_TRUE(renderer->configure(uncompressedInput(picture), methodParameters("proxy4x4")).isSuccess());
    auto instance = instanceOf(std::move(renderer), picture);

    const std::vector<uint16_t> samples = mosaicSamples(8, 8);
    const Common::Debayer::DebayerConfig config(uncompressedInput(picture), methodParameters("proxy4x4"));
    const std::vector<float> expected = referenceProxy(config.getLaunchConfig(), config.getProxyWeights(), samples);
    // Without this difference, the comparison below could pass even with stale bggr weights.
    ASSERT_NE(expected, referenceProxy(before.getLaunchConfig(), before.getProxyWeights(), samples))
        << "the frame tells the patterns apart";
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, frameOf(samples, 8), output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    // 8 x 8 gives 2 x 2 RGB pixels: 6 floats over 2 rows.
    EXPECT_EQ(rendered(output, 2 * 3, 2), expected);
}

TEST_F(DebayerRendererCudaTest, AMonochromeFrameLosesItsOverscan)
{
    const DebayerPicture picture{.pixelFormat = "monochrome/ushort",
                                 .storedWidth = 20,
                                 .storedHeight = 14,
                                 .displayWidth = 8,
                                 .displayHeight = 2};
    auto instance = instanceOf(configured(picture, "vemo7Hw"), picture);
    const std::vector<uint16_t> samples = mosaicSamples(20, 14);
    // The reference's launch config is built by hand on the 20 x 14 stored picture, with the
    // 6-sample overscan that methodParameters gives "vemo7Hw".
    Common::Debayer::DebayerLaunchConfig config;
    config.storedWidth = 20;
    config.storedHeight = 14;
    config.overscanX = 6;
    config.overscanY = 6;

    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, frameOf(samples, 20), output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    // The output is only the 8 x 2 display window, one float a pixel, with the overscan removed.
    EXPECT_EQ(rendered(output, 8, 2), referenceMonochrome(config, samples));
}

TEST_F(DebayerRendererCudaTest, ProxyAndMonochromeFramesOfAMaximumSignalValueOf0AreRendered)
{
    // A third-generation maximum sample of 0 gives the maximum signal value 0, which neither path
    // clamps to.
    const std::string clip = gen3Clip(p4m1Mxnd());
    const DebayerPicture proxyPicture{.pixelFormat = "bayer/rggb/ushort",
                                      .storedWidth = 8,
                                      .storedHeight = 8,
                                      .displayXOffset = 0,
                                      .displayYOffset = 0,
                                      .displayWidth = 8,
                                      .displayHeight = 8,
                                      .maxSampleValue = 0};
    const DebayerPicture monochromePicture{.pixelFormat = "monochrome/ushort",
                                           .storedWidth = 16,
                                           .storedHeight = 14,
                                           .displayWidth = 4,
                                           .displayHeight = 2,
                                           .maxSampleValue = 0};
    // The cases hold references to the two pictures above, which live until the end of the test.
    const struct {
        const DebayerPicture& picture;
        const char* method;
        size_t rowFloats;
        size_t rows;
    } cases[] = {{proxyPicture, "proxy4x4", 2 * 3, 2}, {monochromePicture, "vemo7Sw", 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const Common::Debayer::DebayerConfig config(uncompressedInput(c.picture, clip), methodParameters(c.method));
        // Checks the premise first: for this clip and a maximum sample of 0, the config's
        // maxSignalValue must really be 0.
        ASSERT_EQ(config.getLaunchConfig().maxSignalValue, 0);
        const std::vector<uint16_t> samples =
            mosaicSamples(static_cast<int32_t>(c.picture.storedWidth), static_cast<int32_t>(c.picture.storedHeight));
        // isProxy picks the CPU reference that matches the path the config selects.
        const std::vector<float> expected =
            config.isProxy() ? referenceProxy(config.getLaunchConfig(), config.getProxyWeights(), samples)
                             : referenceMonochrome(config.getLaunchConfig(), samples);
        auto instance = instanceOf(configured(c.picture, c.method, clip), c.picture, clip);
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*instance, frameOf(samples, c.picture.storedWidth), output);
        ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        EXPECT_EQ(rendered(output, c.rowFloats, c.rows), expected);
    }
}

TEST_F(DebayerRendererCudaTest, Vemo5FramesAreDemosaicedWithTheDetailGainsOfTheParameters)
{
    // 130 x 10 output pixels: two tiles, five strips.
    const DebayerPicture picture{.pixelFormat = "bayer/rggb/ushort",
                                 .storedWidth = 142,
                                 .storedHeight = 22,
                                 .displayWidth = 130,
                                 .displayHeight = 10};
    std::vector<uint16_t> samples = mosaicSamples(142, 22);
    for (uint16_t& sample : samples) {
        // The modulo limits each sample to 0..4095.
        sample %= 4096;
    }
    for (const char* method : {"vemo5Hw", "vemo5Sw"}) {
        SCOPED_TRACE(method);
        SharedPtr<IMetaElement> parameters = methodParameters(method);
        // Sharpness values of 100, 100 and 50 reach the software reference as 1.0, 1.0 and 0.5,
        // each value divided by 100.
        parameters->setPropertyAs(Common::debayerKeyVemo5SwSharpnessRed(), 100u);
        parameters->setPropertyAs(Common::debayerKeyVemo5SwSharpnessGreen(), 100u);
        parameters->setPropertyAs(Common::debayerKeyVemo5SwSharpnessBlue(), 50u);
        auto renderer = std::make_unique<DebayerRendererCuda>();
        ASSERT_TRUE(renderer->configure(uncompressedInput(picture), parameters).isSuccess());
        // The parameters are moved in only after the renderer has been configured from them, so
        // the renderer and the reference see the same gains.
        const Common::Debayer::DebayerConfig config(uncompressedInput(picture), std::move(parameters));
        Vemo5Reference reference(config.getLaunchConfig(), samples);
        const std::vector<float> expected =
            std::string(method) == "vemo5Hw" ? reference.hardware() : reference.software(1.0f, 1.0f, 0.5f);
        auto instance = instanceOf(std::move(renderer), picture);

        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*instance, frameOf(samples, 142), output);
        ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        // 130 RGB pixels a row (390 floats) over 10 rows. The stored 142 x 22 is the 130 x 10
        // window plus 12 samples each way, twice the overscan of 6.
        EXPECT_EQ(rendered(output, 130 * 3, 10), expected);
    }
}

TEST_F(DebayerRendererCudaTest, Vemo7FramesAreDemosaicedByTheirKernels)
{
    // 130 x 10 output pixels: two tiles, five strips.
    const DebayerPicture picture{.pixelFormat = "bayer/gbrg/ushort",
                                 .storedWidth = 142,
                                 .storedHeight = 22,
                                 .displayWidth = 130,
                                 .displayHeight = 10};
    std::vector<uint16_t> samples = mosaicSamples(142, 22);
    for (uint16_t& sample : samples) {
        sample %= 4096;
    }
    for (const char* method : {"vemo7Hw", "vemo7Sw"}) {
        SCOPED_TRACE(method);
        const Common::Debayer::DebayerConfig config(uncompressedInput(picture), methodParameters(method));
        // Both the hardware and software references come from one Vemo7Reference built from the
        // config's launch config, on a gbrg mosaic this time.
        Vemo7Reference reference(config.getLaunchConfig(), samples);
        const std::vector<float> expected =
            std::string(method) == "vemo7Hw" ? reference.hardware() : reference.software();
        auto instance = instanceOf(configured(picture, method), picture);

        SharedPtr<IAsyncSample> output;
        const Result pushed = push(*instance, frameOf(samples, 142), output);
        ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        EXPECT_EQ(rendered(output, 130 * 3, 10), expected);
    }
}

TEST_F(DebayerRendererCudaTest, TheRegisteredFactoryDemosaicsAThirdGenerationFrameWithVemo7Sw)
{
    // The factory and builder the module hands a host for the Debayer row of its table.
    const auto transforms = pluginTransforms();
    // The module's table is searched by transform id, with strcmp comparing the id texts.
    const auto row = std::find_if(transforms.begin(), transforms.end(), [](const TransformRegistration& r) {
        return std::strcmp(r.transformId(), Common::debayerTransformId()) == 0;
    });
    ASSERT_NE(row, transforms.end());
    ASSERT_NE(row->registerWith, nullptr) << "Debayer is registered";
    RecordingHost host;
    // The row registers with a recording host, which must receive exactly one registration.
    row->registerWith(&host, row->transformId());
    ASSERT_EQ(host.registered.size(), 1u);
    // The factory comes from the recorded creator applied to the recorded builder.
    SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory(
        host.registered[0].creator(host.registered[0].builder));

    // A third-generation clip with no method given.
    const DebayerPicture picture{.pixelFormat = "bayer/rggb/ushort",
                                 .storedWidth = 142,
                                 .storedHeight = 22,
                                 .displayWidth = 130,
                                 .displayHeight = 10};
    const SharedPtr<IMetaElement> input = uncompressedInput(picture, gen3Clip(p4m1Mxnd()));
    // The factory is then driven in order: metadata, validity, the capability of output 0, the
    // transform, and an instance with the CUDA platform for all three platform ids and 0 as
    // passed.
    ASSERT_TRUE(factory->setMetadata(input).isSuccess());
    ASSERT_TRUE(factory->isValid());
    SharedPtr<IMetaElement> capability;
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> abstraction;
    ASSERT_TRUE(factory->createTransform(capability.get(), abstraction).isSuccess());
    const auto cuda = QuorImageSdk::Platform::cudaPlatformId();
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
    const Result created = abstraction->createInstance(cuda, cuda, cuda, 0, instance);
    ASSERT_TRUE(created.isSuccess()) << created.getMessage();

    std::vector<uint16_t> samples = mosaicSamples(142, 22);
    for (uint16_t& sample : samples) {
        sample %= 4096;
    }
    // The expected frame comes from a config with the default parameters (no method) plus the
    // 6-sample overscans, and that config must choose "vemo7Sw" for this third-generation clip.
    auto parameters = Common::makeDefaultParameters(Common::transformTraits(Common::TransformKind::Debayer));
    parameters->setPropertyAs(Common::debayerKeyRequiredHorizontalOverscan(), 6u);
    parameters->setPropertyAs(Common::debayerKeyRequiredVerticalOverscan(), 6u);
    const Common::Debayer::DebayerConfig config(SharedPtr<IMetaElement>(input), std::move(parameters));
    ASSERT_EQ(config.getDebayerMethod(), "vemo7Sw");
    const std::vector<float> expected = Vemo7Reference(config.getLaunchConfig(), samples).software();
    // The frame must tell software from hardware, or the comparison could not show which method
    // the factory chose.
    ASSERT_NE(expected, Vemo7Reference(config.getLaunchConfig(), samples).hardware()) << "the frame tells them apart";

    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, frameOf(samples, 142), output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    EXPECT_EQ(rendered(output, 130 * 3, 10), expected);
}

#if defined(CUDACPU_STANDIN)
TEST_F(DebayerRendererCudaTest, AFailedLaunchIsReportedAsADebayerKernelFailure)
{
    const DebayerPicture picture{.pixelFormat = "monochrome/ushort",
                                 .storedWidth = 20,
                                 .storedHeight = 14,
                                 .displayWidth = 8,
                                 .displayHeight = 2};
    auto instance = instanceOf(configured(picture, "vemo7Hw"), picture);
    // failNextCall is armed after the instance is built, so the next launch is the push's kernel,
    // and the push reports code 1 with the runtime's error name.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, frameOf(mosaicSamples(20, 14), 20), output);
    EXPECT_EQ((Failure{pushed.getCode(), pushed.getMessage()}),
              (Failure{1, "Failure running Debayer cuda kernel: cudaErrorLaunchOutOfResources."}));
}

TEST_F(DebayerRendererCudaTest, AProxyFrameOnAnotherQueueWaitsForTheWeightUploadAlsoAfterARefusedFirstFrame)
{
    TwoQueueCase c = proxyFrames();
    // The refused input is the makeInput frame refused through a failed allocation. The two
    // helpers check that another queue waits for the weight upload, both normally and after such a
    // refusal.
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using DebayerTeardownFailureSweep = DebayerRendererCudaTest;

TEST_F(DebayerTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // Teardown failures are swept over the same proxy case the upload tests use.
    expectEveryTeardownFailureToBeConsumed(proxyFrames(), *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using DebayerPushFailureSweep = DebayerRendererCudaTest;

TEST_F(DebayerPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    sweepPushFailures(pushSweepCaseOf(proxyFrames()), *m_allocator);
}

TEST_F(DebayerRendererCudaTest, TablesThatFailedToStageAreStagedOnTheNextFrame)
{
    // An 8 x 8 window on an 8 x 8 stored picture, with the pixel format left at its default.
    const DebayerPicture picture{.storedWidth = 8,
                                 .storedHeight = 8,
                                 .displayXOffset = 0,
                                 .displayYOffset = 0,
                                 .displayWidth = 8,
                                 .displayHeight = 8};
    auto renderer = configured(picture, "proxy4x4");
    // The next pinned host allocation fails, so staging the tables in updateFrame throws code 11.
    cudacpu::testing::failNextCall("cudaHostAlloc", cudaErrorMemoryAllocation);
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(frameMetadata(16), m_queue.get(), true); }).code, 11);
    // Reported as a Result, the failed allocation leaves no error on the thread.
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    auto instance = instanceOf(std::move(renderer), picture);
    SharedPtr<IAsyncSample> output;
    // A flat frame with 100 in each of its 64 samples; every float of the 2 x 2 RGB output is
    // expected within 1e-4 of 100.
    const Result pushed = push(*instance, frameOf(std::vector<uint16_t>(64, 100), 8), output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    for (const float value : rendered(output, 2 * 3, 2)) {
        EXPECT_NEAR(value, 100.0f, 1e-4f);
    }
}
#endif

TEST_F(DebayerRendererCudaTest, AQueueOfAnotherPlatformIsRefused)
{
    auto renderer = configured({}, "proxy4x4");
    ForeignQueue cpuQueue;
    // updateFrame meets it first, in the table device it creates.
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(frameMetadata(8192), &cpuQueue, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));

    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    EXPECT_EQ(thrownFailure([&] {
                  // renderSample on the foreign queue also fails with code 5, with a message
                  // worded differently from updateFrame's.
                  renderer->renderSample(makeSample(0, frameMetadata(8192), deviceBlock(*m_allocator, 16)), &cpuQueue,
                                         *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{5, "Invalid processingQueueProvider type."}));
    // The throw must leave both outputs empty, so no half-made block or metadata reaches the
    // caller.
    EXPECT_FALSE(block);
    EXPECT_FALSE(metadata);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Debayer
