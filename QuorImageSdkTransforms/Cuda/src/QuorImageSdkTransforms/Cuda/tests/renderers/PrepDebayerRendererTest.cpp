// The PrepDebayer renderer: table staging, in-place and new-block frames, output metadata and
// its failures.
#include "CudaPlatformTestSupport.h"
#include "PrepDebayerReference.h"
#include "PrepDebayerTestSupport.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/DliLogLut.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerFactory.h"
#include "QuorImageSdkTransforms/Common/SingleInstanceBuilder.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerGains.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerRendererCuda.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "lutFunc/cicQLut.h"

#include <algorithm>
#include <random>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {
namespace {

using namespace TestSupport;
using Common::PrepDebayer::PrepDebayerConfig;
namespace Meta = QuorImageSdk::Metadata;

using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

// A P3W clip: no crosstalk correction.
BayerClip uncorrectedClip()
{
    // Tests the CUDA PrepDebayer renderer on 16-bit Bayer frames. A P3W clip has no crosstalk
    // correction, so the renderer rewrites the input block in place and hands back the input's own
    // metadata. A corrected clip is written into a new block whose pitch the output metadata
    // carries. expected builds the host reference from the QLut decoding table, the crosstalk
    // curve, the DLI log output LUT and the config's fixed-point white balance gains, and runs it
    // through Reference. download reads the rows of a pitched device block into tight host rows
    // for comparison. Other tests cover pitch overflow, parameter overrides, table staging after
    // failed pushes, format errors, foreign queues, the factory path and, under CUDACPU_STANDIN,
    // the failure sweeps.
    BayerClip clip;
    clip.dataSet = "P3W";
    return clip;
}

class PrepDebayerRendererTest : public GpuQueueTest {
protected:
    // Empty parameters mean no overrides, which is what expected assumes.
    static std::unique_ptr<PrepDebayerRendererCuda> configured(const BayerClip& clip,
                                                               SharedPtr<IMetaElement> parameters = {})
    {
        auto renderer = std::make_unique<PrepDebayerRendererCuda>();
        EXPECT_TRUE(renderer->configure(bayerDescriptor(clip), std::move(parameters)).isSuccess());
        return renderer;
    }

    // Seed 7 gives the same frame on every call; codes span 0..4095.
    static std::vector<uint16_t> randomCodes(const BayerClip& clip)
    {
        std::mt19937 generator(7);
        std::uniform_int_distribution<int> code(0, 4095);
        std::vector<uint16_t> frame(size_t{clip.width} * clip.height);
        for (uint16_t& sample : frame) {
            sample = static_cast<uint16_t>(code(generator));
        }
        return frame;
    }

    // The frame in a tight device block, with its capture set.
    SharedPtr<IAsyncSample> sample(const BayerClip& clip, const std::vector<uint16_t>& frame)
    {
        // Tight rows of 2-byte samples: a width of 37 gives 74 bytes.
        const uint64_t pitch = uint64_t{2} * clip.width;
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, pitch * clip.height);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), frame.data(), pitch * clip.height, cudaMemcpyHostToDevice));
        return makeSample(0, bayerFrame(static_cast<uint32_t>(pitch)), block);
    }

    // Frames of random codes of the clip through an intra instance.
    TwoQueueCase preparedFrames(const BayerClip& clip)
    {
        TwoQueueCase c;
        c.makeInstance = [clip] {
            return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
                configured(clip), std::make_shared<TransformPlatformToolsCuda>(), bayerDescriptor(clip), 40));
        };
        // The frame is drawn once here and captured by value, so every input of the case carries
        // the same codes.
        c.makeInput = [this, clip, frame = randomCodes(clip)](int) { return sample(clip, frame); };
        c.rowBytes = uint64_t{2} * clip.width;
        c.rows = clip.height;
        return c;
    }

    // What the frame becomes: the clip's real input LUT, the DLI log output LUT of a
    // second-generation clip and the core's gains at the frame's white balance.
    static std::vector<uint16_t> expected(const BayerClip& clip, const std::vector<uint16_t>& frame, bool xtc)
    {
        // Empty parameters, so the reference matches renderers configured without overrides; the
        // frame is given a tight pitch.
        PrepDebayerConfig config(bayerDescriptor(clip), {}, true);
        config.updateImageCoreFrame(*bayerFrame(2 * clip.width));
        // Gains converted to the int4 the kernel takes; the reference gets its x, y, z and w
        // fields.
        const int4 gains = toFixedPointGains(config.getWhiteBalanceGains());

        const camera_image_core::QLut decoding(3);
        std::vector<int32_t> linear(decoding.getTableLength());
        decoding.fillTable(linear);
        std::vector<uint16_t> codes;
        Common::makeLinearToDliLogLut(codes);
        const HostTables tables{std::vector<float>(linear.begin(), linear.end()), PrepDebayerTables::xtcCurveTable(),
                                std::vector<short>(codes.begin(), codes.end())};
        // Reference::run writes into this copy of the frame.
        std::vector<uint16_t> output = frame;
        const Reference reference{tables,
                                  static_cast<int>(clip.width),
                                  static_cast<int>(clip.height),
                                  2,
                                  xtc,
                                  {gains.x, gains.y, gains.z, gains.w},
                                  static_cast<int>(config.getMaxSignalValue())};
        reference.run(frame, output);
        return output;
    }

    // cudaMemcpy2D copies 2 * width bytes from each row at the device pitch into tight host rows;
    // pitch must be at least 2 * width.
    static std::vector<uint16_t> download(const IMemoryBlock& block, uint64_t pitch, const BayerClip& clip)
    {
        std::vector<uint16_t> samples(size_t{clip.width} * clip.height);
        EXPECT_CUDA_OK(cudaMemcpy2D(samples.data(), 2 * clip.width, block.data(), pitch, 2 * clip.width, clip.height,
                                    cudaMemcpyDeviceToHost));
        return samples;
    }

    struct Rendered {
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
    };

    // Same pattern as the other renderer tests: one allocator for both roles, then a stream
    // synchronise so the block is ready to download.
    Rendered render(PrepDebayerRendererCuda& renderer, const SharedPtr<IAsyncSample>& input)
    {
        Rendered rendered;
        renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, rendered.block, rendered.metadata,
                              m_keepAlive);
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(m_queue)));
        return rendered;
    }

    // Keeps objects handed back by renderSample alive until the fixture ends.
    KeepAlive m_keepAlive;
};

TEST_F(PrepDebayerRendererTest, WithoutCorrectionTheFrameIsRewrittenInPlace)
{
    const BayerClip clip = uncorrectedClip();
    auto renderer = configured(clip);
    // Policy 0 and no buffers: the uncorrected path works in place.
    EXPECT_EQ(renderer->getInputAccessPolicy(), 0);
    EXPECT_EQ(renderer->getOutputBufferSize(), 0u);
    EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);

    const std::vector<uint16_t> frame = randomCodes(clip);
    const SharedPtr<IAsyncSample> input = sample(clip, frame);
    EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true));
    const Rendered rendered = render(*renderer, input);
    EXPECT_EQ(rendered.block.get(), input->getBuffer().get());
    // Without parameters the metadata is passed through unchanged, the same element.
    EXPECT_EQ(rendered.metadata.get(), input->getMetadata().get());
    EXPECT_EQ(download(*rendered.block, 2 * clip.width, clip), expected(clip, frame, false));

    // The tables are uploaded: later frames wait for nothing.
    EXPECT_FALSE(renderer->updateFrame(input->getMetadata(), m_queue.get(), false));
}

TEST_F(PrepDebayerRendererTest, WithCorrectionTheFrameGoesToANewBlockWhosePitchTheMetadataCarries)
{
    BayerClip clip;
    clip.width = 37;
    clip.height = 21;
    auto renderer = configured(clip);
    // Policy 1 with an output of 37 * 21 * 2 = 1554 bytes: the corrected path reads the input and
    // writes a new block.
    EXPECT_EQ(renderer->getInputAccessPolicy(), 1);
    EXPECT_EQ(renderer->getOutputBufferSize(), 37u * 21u * 2u);

    const std::vector<uint16_t> frame = randomCodes(clip);
    const SharedPtr<IAsyncSample> input = sample(clip, frame);
    EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true));
    const Rendered rendered = render(*renderer, input);
    EXPECT_NE(rendered.block.get(), input->getBuffer().get());
    // The new block may be padded, so the pitch is taken from the output metadata, never assumed
    // tight.
    const auto pitch = rendered.metadata->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch());
    EXPECT_GE(pitch, 2u * clip.width);
    EXPECT_EQ(download(*rendered.block, pitch, clip), expected(clip, frame, true));
    // The input is only read.
    EXPECT_EQ(download(*input->getBuffer(), 2 * clip.width, clip), frame);
}

TEST_F(PrepDebayerRendererTest, PitchesBeyond32BitsAreRefused)
{
    // The kernel takes both pitches in samples as ints: 2^33 bytes would wrap to row 0. With
    // parameters the output metadata is built without reading the input pitch, so only the pitch
    // checks stand between it and the kernel.
    constexpr uint64_t kPitch = uint64_t{1} << 33;
    // The uncorrected clip fails on the output pitch, which equals the input pitch in place; the
    // corrected clip fails on its input pitch.
    for (const BayerClip& clip : {uncorrectedClip(), BayerClip{}}) {
        SCOPED_TRACE(clip.dataSet);
        auto renderer = configured(clip, prepDebayerParameters());
        const SharedPtr<IAsyncSample> input = sample(clip, randomCodes(clip));
        input->getMetadata()->setPropertyAs(Meta::metaKeyPitch(), kPitch);
        // The staging result is not checked; only the render's refusal matters here.
        renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
        // Without correction the output pitch is the input pitch.
        const std::string which = renderer->getInputAccessPolicy() == 0 ? "Output" : "Input";
        EXPECT_EQ(thrownFailure([&] {
                      renderer->renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata,
                                             m_keepAlive);
                  }),
                  (Failure{7, which + " pitch 8589934592 does not fit 32 bits."}));
        // On this refusal no output metadata is handed back.
        EXPECT_FALSE(metadata);
    }
}

TEST_F(PrepDebayerRendererTest, ParametersOverrideTheWhiteBalanceOfTheOutputFrame)
{
    SharedPtr<IMetaElement> parameters = prepDebayerParameters();
    // Overrides the colour temperature to 3200 K in the parameters.
    parameters->setPropertyAs(Common::prepDebayerKeyColorTemperatureOverride(), uint32_t{3200});
    const BayerClip clip = uncorrectedClip();
    auto renderer = configured(clip, parameters);
    const SharedPtr<IAsyncSample> input = sample(clip, randomCodes(clip));
    renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
    const Rendered rendered = render(*renderer, input);
    // With parameters a new metadata element is built; it carries the override and keeps the tight
    // input pitch.
    EXPECT_NE(rendered.metadata.get(), input->getMetadata().get());
    EXPECT_EQ(rendered.metadata->getRequiredPropertyAs<uint32_t>(Meta::metaKeyColorTemperature()), 3200u);
    EXPECT_EQ(rendered.metadata->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch()), 2u * clip.width);
}

TEST_F(PrepDebayerRendererTest, TablesFollowAFirstPushThatFailedBeforeStoringThem)
{
    const BayerClip clip = uncorrectedClip();
    auto renderer = configured(clip);
    const std::vector<uint16_t> frame = randomCodes(clip);
    const SharedPtr<IAsyncSample> input = sample(clip, frame);

    ForeignQueue cpuQueue;
    // The first push fails on a foreign queue before any table is stored.
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(input->getMetadata(), &cpuQueue, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    // The next push is no first push, yet its tables are stored and uploaded.
    EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), false));
    const Rendered rendered = render(*renderer, input);
    EXPECT_EQ(download(*rendered.block, 2 * clip.width, clip), expected(clip, frame, false));

    // So does a new configuration's.
    renderer->configure(bayerDescriptor(clip), {});
    EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), false));
}

TEST_F(PrepDebayerRendererTest, ANonBayerFormatFailsAfterTheBlockAndMetadataWereSet)
{
    BayerClip clip = uncorrectedClip();
    // A non-Bayer format that configuration still accepts.
    clip.pixelFormat = "monochrome/ushort";
    auto renderer = configured(clip);
    const SharedPtr<IAsyncSample> input = sample(clip, randomCodes(clip));
    renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    EXPECT_EQ(thrownFailure([&] {
                  renderer->renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata,
                                         m_keepAlive);
              }),
              (Failure{7, "PrepDebayerCuda: input format must be a bayer image"}));
    // The failure comes after block and metadata were already set to the input's.
    EXPECT_EQ(block.get(), input->getBuffer().get());
    EXPECT_EQ(metadata.get(), input->getMetadata().get());
}

TEST_F(PrepDebayerRendererTest, RefusesForeignQueuesAndTemporalResets)
{
    const BayerClip clip = uncorrectedClip();
    auto renderer = configured(clip);
    const SharedPtr<IAsyncSample> input = sample(clip, randomCodes(clip));
    // This path's message has no quotes around processingQueueProvider, unlike the LuMaTaLu
    // renderer's.
    EXPECT_EQ(renderSampleOnForeignQueue(*renderer, input, *m_allocator),
              (Failure{5, "Invalid processingQueueProvider type."}));
    EXPECT_EQ(thrownFailure([&] { renderer->resetTemporalState(); }),
              (Failure{10, "PrepDebayerRenderer doesn't support resetTemporalState()."}));
}

#if defined(CUDACPU_STANDIN)
TEST_F(PrepDebayerRendererTest, AFrameOnAnotherQueueWaitsForTheTableUploadAlsoAfterARefusedFirstFrame)
{
    // In place without crosstalk tables; into a new block with them.
    for (const BayerClip& clip : {uncorrectedClip(), BayerClip{}}) {
        SCOPED_TRACE(clip.dataSet);
        TwoQueueCase c = preparedFrames(clip);
        c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
        expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
        expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
    }
}

using PrepDebayerTeardownFailureSweep = PrepDebayerRendererTest;

TEST_F(PrepDebayerTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // In place without crosstalk tables; into a new block with them.
    for (const BayerClip& clip : {uncorrectedClip(), BayerClip{}}) {
        SCOPED_TRACE(clip.dataSet);
        expectEveryTeardownFailureToBeConsumed(preparedFrames(clip), *m_allocator);
    }
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using PrepDebayerPushFailureSweep = PrepDebayerRendererTest;

TEST_F(PrepDebayerPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // In place without crosstalk tables; into a new block with them.
    for (const BayerClip& clip : {uncorrectedClip(), BayerClip{}}) {
        SCOPED_TRACE(clip.dataSet);
        sweepPushFailures(pushSweepCaseOf(preparedFrames(clip)), *m_allocator);
    }
}

TEST_F(PrepDebayerPushFailureSweep, EveryRefusedAllocationOfAPushLeavesItsInputForTheRetry)
{
    // In place without crosstalk tables; into a new block with them.
    for (const BayerClip& clip : {uncorrectedClip(), BayerClip{}}) {
        SCOPED_TRACE(clip.dataSet);
        sweepRefusedAllocationsOfAPush(pushSweepCaseOf(preparedFrames(clip)), *m_allocator);
    }
}
#endif

TEST_F(PrepDebayerRendererTest, TheFactorysTransformPreparesFramesInPlaceThroughItsInstance)
{
    const BayerClip clip = uncorrectedClip();
    // The builder makes a new PrepDebayerRendererCuda through the lambda whenever it needs a
    // renderer.
    SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder(
        new Common::SingleInstanceBuilder(std::make_shared<TransformPlatformToolsCuda>(), [] {
            return std::unique_ptr<Common::ITransformRenderer>(new PrepDebayerRendererCuda());
        }));
    SharedPtr<Common::PrepDebayer::PrepDebayerFactory> factory(
        new Common::PrepDebayer::PrepDebayerFactory(std::move(builder)));
    ASSERT_TRUE(factory->setMetadata(bayerDescriptor(clip)).isSuccess());
    SharedPtr<IMetaElement> capability;
    // Output capability 0 is used to create the transform.
    ASSERT_TRUE(factory->getOutputCapability(0, capability).isSuccess());
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> abstraction;
    ASSERT_TRUE(factory->createTransform(capability.get(), abstraction).isSuccess());
    // 40 is the same weight the intra instances of preparedFrames are built with.
    EXPECT_EQ(abstraction->getWeight(), 40);
    const auto cuda = QuorImageSdk::Platform::cudaPlatformId();
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
    // The CUDA platform is passed for all three platform arguments.
    const Result created = abstraction->createInstance(cuda, cuda, cuda, 0, instance);
    ASSERT_TRUE(created.isSuccess()) << created.getMessage();

    // The first push stages the tables, the second finds them uploaded.
    for (const bool reversed : {false, true}) {
        // The second frame is the first reversed, so output left over from the first push would
        // not match.
        std::vector<uint16_t> frame = randomCodes(clip);
        if (reversed) {
            std::reverse(frame.begin(), frame.end());
        }
        const SharedPtr<IAsyncSample> input = sample(clip, frame);
        SharedPtr<IAsyncSample> output;
        const Result pushed = instance->push(input, m_queue.get(), *m_allocator, *m_allocator, output);
        ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        // The push is asynchronous; waiting on its task future makes the buffer safe to download.
        ASSERT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
        EXPECT_EQ(output->getBuffer().get(), input->getBuffer().get());
        EXPECT_EQ(download(*output->getBuffer(), 2 * clip.width, clip), expected(clip, frame, false)) << reversed;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
