// The UserDeadPixel renderer and its kernel: each marked sample takes the value of the neighbour
// closest to the neighbours' mean, in place; frames without records pass untouched.
#include "QuorImageSdkTransforms/Cuda/UserDeadPixel/UserDeadPixelRendererCuda.h"

#include "CudaPlatformTestSupport.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputOutputDescriptor.h"
#include "QuorImageSdkTransforms/Common/SingleInstanceBuilder.h"
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/kernels/UserDeadPixelKernel.h"
#include "RawPictureDescriptor.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "UserDeadPixelTestParameters.h"

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using Common::UserDeadPixel::UserDeadPixelConfig;
using Common::UserDeadPixel::UserDeadPixelStruct;
using namespace TestSupport;
using Samples = std::vector<uint16_t>;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

// The record's sample as the correction gives it: of the neighbours' values, the first closest
// to their truncated mean.
uint16_t referenceCorrection(const Samples& image, size_t pitchSamples, const UserDeadPixelStruct& record)
{
    // Neighbour j is read at (x + dx[j], y + dy[j]), with rows pitchSamples samples apart.
    std::vector<int> values;
    int sum = 0;
    for (int j = 0; j < record.neighbourCount; ++j) {
        values.push_back(image[(record.y + record.dy[j]) * pitchSamples + record.x + record.dx[j]]);
        sum += values.back();
    }
    // Integer division truncates the mean. For {100, 104, 110, 200} the sum is 514 and the mean
    // 128. The distances are 28, 24, 18 and 72, so 110 is chosen.
    const int mean = sum / static_cast<int>(values.size());
    int chosen = values.front();
    for (int value : values) {
        // The strict < keeps the earlier of two equally close values. For {100, 110} the mean is
        // 105 and both are 5 away, so 100 stays. For {110, 100}, 110 stays.
        if (std::abs(mean - value) < std::abs(mean - chosen)) {
            chosen = value;
        }
    }
    return static_cast<uint16_t>(chosen);
}

class UserDeadPixelRendererTest : public InstanceTest {
protected:
    // Each sample is 2 bytes, so the block holds samples.size() * 2 bytes from m_allocator and is
    // filled with a blocking copy.
    SharedPtr<IMemoryBlock> upload(const Samples& samples)
    {
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, samples.size() * 2);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), samples.data(), samples.size() * 2, cudaMemcpyHostToDevice));
        return block;
    }

    // Reads back count 16-bit samples with a blocking device-to-host copy.
    static Samples download(const IMemoryBlock& block, size_t count)
    {
        Samples samples(count);
        EXPECT_CUDA_OK(cudaMemcpy(samples.data(), block.data(), count * 2, cudaMemcpyDeviceToHost));
        return samples;
    }

    // Runs one frame through the renderer and waits for it; the output must be the input's own.
    // Returns what updateFrame reported: whether the frame uploads the records.
    bool render(UserDeadPixelRendererCuda& renderer, const SharedPtr<IAsyncSample>& input,
                ICommandQueueProvider* queue = nullptr)
    {
        // With no queue given, the fixture's m_queue is used for both frame operations.
        queue = queue ? queue : m_queue.get();
        const bool uploads = renderer.updateFrame(input->getMetadata(), queue, true);
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
        KeepAlive keepAlive;
        renderer.renderSample(input, queue, *m_allocator, *m_allocator, block, metadata, keepAlive);
        // In place: renderSample must hand back the input's own buffer and metadata, not new ones.
        EXPECT_EQ(block.get(), input->getBuffer().get());
        EXPECT_EQ(metadata.get(), input->getMetadata().get());
        // Waits on m_queue's stream, even when another queue was passed, so the next download sees
        // the kernel's writes.
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(m_queue)));
        return uploads;
    }

    // Random 16 x 8 mosaics, each at its frame number, through an intra instance with three
    // records to upload; corrected in place.
    TwoQueueCase maskedFrames()
    {
        const DeadPixelPicture picture{"bayer/grbg/ushort", 16, 8, 0, 0, 16, 8, 0, 0};
        // A fixed seed makes every run use the same mosaic.
        std::mt19937 random(5);
        std::uniform_int_distribution<int> values(0, 65535);
        Samples image(16 * 8);
        for (uint16_t& sample : image) {
            sample = static_cast<uint16_t>(values(random));
        }
        TwoQueueCase c;
        // Each call builds and configures a new renderer with records at (3, 1), (9, 4) and (12,
        // 6), then wraps it in an IntraTransformInstance.
        c.makeInstance = [picture] {
            auto renderer = std::make_unique<UserDeadPixelRendererCuda>();
            EXPECT_TRUE(
                renderer->configure(deadPixelDescriptor(picture), deadPixelParameters({{3, 1}, {9, 4}, {12, 6}}))
                    .isSuccess());
            return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
                std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(), deadPixelDescriptor(picture), 9));
        };
        // Every frame gets its own upload of the same image, so each frame starts uncorrected.
        // rowBytes 32 is 16 samples of 2 bytes.
        c.makeInput = [this, image](int frame) { return makeSample(frame, frameMetadata(32), upload(image)); };
        c.rowBytes = 32;
        c.rows = 8;
        return c;
    }
};

// Neighbour values around a sample at (4, 4) of an 8 x 8 frame, launched directly.
TEST_F(UserDeadPixelRendererTest, TheNeighbourClosestToTheMeanIsTaken)
{
    struct Case {
        std::vector<uint16_t> values;
        uint16_t expected;
    };
    // Neighbours sit two samples away along each axis. A case with n values uses the first n
    // offsets.
    const std::pair<int, int> offsets[] = {{0, 2}, {2, 0}, {0, -2}, {-2, 0}};
    // Expected values follow referenceCorrection: mean 128 picks 110; the tie at mean 105 keeps
    // the first value; a single neighbour is taken as it is.
    for (const Case& c :
         {Case{{100, 104, 110, 200}, 110}, Case{{100, 110}, 100}, Case{{110, 100}, 110}, Case{{77}, 77}}) {
        // Every other sample is 1, so any write outside the marked sample shows up in the
        // comparison.
        Samples image(64, 1);
        UserDeadPixelStruct record{4, 4, static_cast<uint16_t>(c.values.size()), 0, {}, {}};
        for (size_t j = 0; j < c.values.size(); ++j) {
            record.dx[j] = static_cast<int16_t>(offsets[j].first);
            record.dy[j] = static_cast<int16_t>(offsets[j].second);
            image[(4 + offsets[j].second) * 8 + 4 + offsets[j].first] = c.values[j];
        }
        // The marked sample is set far from every neighbour value, so an uncorrected sample cannot
        // pass by chance.
        image[4 * 8 + 4] = 60000;
        DeviceBuffer<uint16_t> frame(image);
        DeviceBuffer<UserDeadPixelStruct> records(std::vector<UserDeadPixelStruct>{record});
        // 16 matches the 8 samples of 2 bytes in each row of this 8 x 8 frame. One record is
        // passed.
        launchUserDeadPixel(frame.get(), 16, records.get(), 1, nullptr);
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        // Only the marked sample may change.
        Samples expected = image;
        expected[4 * 8 + 4] = c.expected;
        EXPECT_EQ(frame.download(), expected) << c.values.size() << " neighbours, first " << c.values[0];
    }
}

// 2049 random marked pixels of a random 120 x 90 frame in rows padded to 128 samples: 33 blocks.
TEST_F(UserDeadPixelRendererTest, ManyRecordsMatchTheReference)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<uint32_t> column(0, 119);
    std::uniform_int_distribution<uint32_t> row(0, 89);
    std::set<std::pair<uint32_t, uint32_t>> marked;
    // The set drops repeated positions, so the loop runs until 2049 distinct pixels are marked.
    while (marked.size() < 2049) {
        marked.emplace(column(random), row(random));
    }
    DeadPixelPicture picture{"bayer/rggb/ushort", 120, 90, 0, 0, 120, 90, 0, 0};
    UserDeadPixelRendererCuda renderer;
    const auto parameters =
        deadPixelParameters(std::vector<std::pair<uint32_t, uint32_t>>(marked.begin(), marked.end()));
    ASSERT_TRUE(renderer.configure(deadPixelDescriptor(picture), parameters).isSuccess());
    // A config built from the same descriptor and parameters gives the records the renderer holds.
    // The size check confirms no mark was dropped.
    const UserDeadPixelConfig config(deadPixelDescriptor(picture), SharedPtr<IMetaElement>(parameters));
    ASSERT_EQ(config.size(), 2049u);

    // Rows are padded to 128 samples. Columns 120 to 127 are never marked, so they must come back
    // unchanged.
    Samples image(128 * 90);
    std::uniform_int_distribution<int> values(0, 65535);
    for (uint16_t& sample : image) {
        sample = static_cast<uint16_t>(values(random));
    }
    Samples expected = image;
    // Neighbours are read from the uncorrected image, so the kernel must match that even where a
    // neighbour is itself marked.
    for (size_t i = 0; i < config.size(); ++i) {
        const UserDeadPixelStruct& record = config.at(i);
        expected[record.y * 128 + record.x] = referenceCorrection(image, 128, record);
    }
    // 256 bytes per row is 128 samples of 2 bytes.
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(256), upload(image));
    // The first frame uploads the records, so updateFrame reports true.
    EXPECT_TRUE(render(renderer, input));
    EXPECT_EQ(download(*input->getBuffer(), image.size()), expected);
#if defined(CUDACPU_STANDIN)
    // Loops and fibers are both counted, so their sum is the number of blocks launched.
    const cudacpu::testing::BlockCounts blocks = cudacpu::testing::blockCounts();
    EXPECT_EQ(blocks.loops + blocks.fibers, 33u);
#endif

    // Later frames use the records uploaded with the first.
    const SharedPtr<IAsyncSample> second = makeSample(1, frameMetadata(256), upload(image));
    // The records are already uploaded, so updateFrame reports false. The second frame is a fresh
    // upload of the same image and must come out the same.
    EXPECT_FALSE(render(renderer, second)) << "nothing left to upload";
    EXPECT_EQ(download(*second->getBuffer(), image.size()), expected);
}

TEST_F(UserDeadPixelRendererTest, WithoutRecordsFramesPassUntouched)
{
    // The only mark, (9, 9), lies outside the 8 x 4 frame, so configure succeeds with no records.
    UserDeadPixelRendererCuda renderer;
    ASSERT_TRUE(renderer
                    .configure(deadPixelDescriptor({"bayer/grbg/ushort", 8, 4, 0, 0, 8, 4, 0, 0}),
                               deadPixelParameters({{9, 9}}))
                    .isSuccess());
    // 32 samples is the 8 x 4 frame, every sample 513.
    const Samples image(32, 513);
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(16), upload(image));
    // With no records, even a queue of another platform is not refused. With records it is, as
    // checked later in this file.
    ForeignQueue cpuQueue;
    EXPECT_FALSE(render(renderer, input, &cpuQueue)) << "nothing to upload";
    EXPECT_EQ(download(*input->getBuffer(), image.size()), image);
}

TEST_F(UserDeadPixelRendererTest, WorksInPlaceAndRefusesWhatItCannotRender)
{
    UserDeadPixelRendererCuda renderer;
    // Working in place, the renderer asks for no intermediate, output or extra buffer.
    EXPECT_EQ(renderer.getInputAccessPolicy(), 0);
    EXPECT_EQ(renderer.getIntermediateBufferSize(), 0u);
    EXPECT_EQ(renderer.getOutputBufferSize(), 0u);
    EXPECT_EQ(renderer.getExtraBufferSize(), 0u);
    EXPECT_EQ(thrownFailure([&] { renderer.resetTemporalState(); }),
              (Failure{10, "UserPixelRenderer doesn't support resetTemporalState()."}));

    // An empty descriptor and null parameters are refused with code 8, and the renderer stays
    // unconfigured for the calls below.
    const Result refused = renderer.configure(deadPixelDescriptor({}), {});
    EXPECT_EQ((Failure{refused.getCode(), refused.getMessage()}),
              (Failure{8, "UserDeadPixelRendererCuda requires non-empty parameters for initialization."}));
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(16), upload(Samples(32, 5)));
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    KeepAlive keepAlive;
    const Failure unconfigured{8, "UserDeadPixelRendererCuda is not configured."};
    EXPECT_EQ(thrownFailure([&] { renderer.updateFrame(input->getMetadata(), m_queue.get(), true); }), unconfigured);
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              unconfigured);

    // With records, a queue of another platform is refused by both frame operations.
    ASSERT_TRUE(renderer
                    .configure(deadPixelDescriptor({"bayer/grbg/ushort", 8, 4, 0, 0, 8, 4, 0, 0}),
                               deadPixelParameters({{3, 1}}))
                    .isSuccess());
    ForeignQueue cpuQueue;
    // With a record present, both frame operations check the queue type and fail with code 5.
    const Failure wrongQueue{5, "Invalid 'processingQueueProvider' type."};
    EXPECT_EQ(thrownFailure([&] { renderer.updateFrame(input->getMetadata(), &cpuQueue, true); }), wrongQueue);
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, &cpuQueue, *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              wrongQueue);

    // The refused calls on the foreign queue did not consume the pending upload: the next
    // updateFrame on m_queue still reports one.
    EXPECT_TRUE(renderer.updateFrame(input->getMetadata(), m_queue.get(), true));
    // The pitch is read from the sample's metadata. An element without it makes renderSample fail
    // with code 1.
    const SharedPtr<IAsyncSample> noPitch = makeSample(0, Meta::createMetaElement("frame"), input->getBuffer());
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(noPitch, m_queue.get(), *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{1, "Element 'frame' doesn't have 'pitch' property value set."}));
}

TEST_F(UserDeadPixelRendererTest, ABuilderMakesNoInstanceWithoutParameters)
{
    // The builder creates renderers through the factory, so configure's refusal of empty
    // parameters reaches createInstance as the same failure.
    SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder(new Common::SingleInstanceBuilder(
        std::make_shared<TransformPlatformToolsCuda>(), [] { return std::make_unique<UserDeadPixelRendererCuda>(); }));
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance;
    EXPECT_EQ(
        thrownFailure([&] { instance = builder->createInstance({}, {}, deadPixelDescriptor({}), {}, 0, false, 0); }),
        (Failure{8, "UserDeadPixelRendererCuda requires non-empty parameters for initialization."}));
    // A failed createInstance leaves the instance unset.
    EXPECT_FALSE(instance);
}

#if defined(CUDACPU_STANDIN)
TEST_F(UserDeadPixelRendererTest, AFailedLaunchIsReported)
{
    UserDeadPixelRendererCuda renderer;
    ASSERT_TRUE(renderer
                    .configure(deadPixelDescriptor({"bayer/grbg/ushort", 8, 4, 0, 0, 8, 4, 0, 0}),
                               deadPixelParameters({{3, 1}}))
                    .isSuccess());
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(16), upload(Samples(32, 5)));
    EXPECT_TRUE(renderer.updateFrame(input->getMetadata(), m_queue.get(), true));
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    KeepAlive keepAlive;
    // Only the next kernel launch fails, and renderSample must report it with the runtime's error
    // name.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorInvalidConfiguration);
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{1, "Failure running UserPixel cuda kernel: cudaErrorInvalidConfiguration."}));
    // The launch error must not linger in the runtime's last-error state, where it would fail
    // later, unrelated calls.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

TEST_F(UserDeadPixelRendererTest, AFrameOnAnotherQueueWaitsForTheRecordUploadAfterARefusedFirstFrame)
{
    TwoQueueCase c = maskedFrames();
    // The first frame is refused by a failed allocation. A frame on another queue must then still
    // wait for the record upload.
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using UserDeadPixelTeardownFailureSweep = UserDeadPixelRendererTest;

TEST_F(UserDeadPixelTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // Runs the masked-frame instance through the teardown sweep with the fixture's allocator.
    expectEveryTeardownFailureToBeConsumed(maskedFrames(), *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using UserDeadPixelPushFailureSweep = UserDeadPixelRendererTest;

TEST_F(UserDeadPixelPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // The same masked-frame instance, run through the push-failure sweep.
    sweepPushFailures(pushSweepCaseOf(maskedFrames()), *m_allocator);
}
#endif

// ImageInput crops a 16-bit frame to its display with overscans; a mask in stored coordinates
// then corrects exactly the marked samples of ImageInput's output.
TEST_F(UserDeadPixelRendererTest, CorrectsTheMarkedSamplesOfAnImageInputOutput)
{
    RawPicture picture{32, 8, 16, 0, 16, 4};
    picture.coding = "16-bit samples";
    picture.layout = "grbg";
    auto rawDescriptor = rawPictureDescriptor(picture);
    // Stored samples are 16-bit, unpacked and LSB-aligned.
    rawDescriptor->setPropertyAs(Meta::metaKeyBitPackingType(), Meta::metaValueBitPackingUnpackedLsb16bit());
    const auto imageInputParameters = TestSupport::imageInputParameters(2, 2);
    auto imageInput = std::make_unique<ImageInput::ImageInputRendererCuda>();
    ASSERT_TRUE(imageInput->configure(rawDescriptor, imageInputParameters).isSuccess());
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> unpack(
        new Common::IntraTransformInstance(std::move(imageInput), std::make_shared<TransformPlatformToolsCuda>(),
                                           SharedPtr<IMetaElement>(rawDescriptor), 5));
    // The output descriptor comes from the same raw descriptor and parameters as the ImageInput
    // instance, so the dead-pixel renderer is configured for exactly what that instance produces.
    const SharedPtr<IMetaElement> descriptor =
        Common::ImageInput::createImageInputOutputDescriptor(Common::ImageInput::ImageInputConfig(
            SharedPtr<IMetaElement>(rawDescriptor), SharedPtr<IMetaElement>(imageInputParameters)));
    const auto width = descriptor->getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth());
    const auto height = descriptor->getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight());
    const auto sampledX = descriptor->getRequiredPropertyAs<int32_t>(Meta::metaKeySampledXOffset());
    const auto sampledY = descriptor->getRequiredPropertyAs<int32_t>(Meta::metaKeySampledYOffset());

    Samples stored(32 * 8);
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<uint16_t>(1000 + i);
    }
    auto frameMetadata = Meta::createMetaElement("quorRawFrameCaptureSet");
    SharedPtr<IAsyncSample> unpacked;
    const Result pushed = push(*unpack, makeSample(0, frameMetadata, upload(stored)), unpacked);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    ASSERT_EQ(unpacked->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
    // The output pitch is in bytes, so a row holds pitch / 2 samples.
    const auto pitch = unpacked->getMetadata()->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch());
    const Samples before = download(*unpacked->getBuffer(), pitch / 2 * height);

    // Stored (20, 2) and (27, 3) lie in the display; stored (5, 5) does not.
    const std::vector<std::pair<uint32_t, uint32_t>> marks = {{20, 2}, {27, 3}, {5, 5}};
    UserDeadPixelRendererCuda renderer;
    ASSERT_TRUE(renderer.configure(descriptor, deadPixelParameters(marks)).isSuccess());
    render(renderer, unpacked);
    const Samples after = download(*unpacked->getBuffer(), before.size());

    const UserDeadPixelConfig config(SharedPtr<IMetaElement>(descriptor), deadPixelParameters(marks));
    ASSERT_EQ(config.size(), 2u);
    Samples expected = before;
    for (size_t i = 0; i < 2; ++i) {
        const UserDeadPixelStruct& record = config.at(i);
        // Record coordinates are the stored coordinates shifted by the sampled offsets of the
        // output descriptor.
        EXPECT_EQ(record.x, marks[i].first + sampledX);
        EXPECT_EQ(record.y, marks[i].second + sampledY);
        EXPECT_EQ(before[record.y * (pitch / 2) + record.x], stored[marks[i].second * 32 + marks[i].first])
            << "the buffer holds the stored sample there";
        // Expected corrections are computed from the uncorrected output, with the output pitch.
        expected[record.y * (pitch / 2) + record.x] = referenceCorrection(before, pitch / 2, record);
        // Each corrected value must differ from the original, or the test would pass even if
        // nothing were corrected.
        EXPECT_NE(expected[record.y * (pitch / 2) + record.x], before[record.y * (pitch / 2) + record.x]);
    }
    EXPECT_EQ(after, expected);
    // The output width must fit within the row pitch read from the metadata.
    EXPECT_LE(width, pitch / 2);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
