// The ImageInput renderer behind a transform instance: packed frames in, banded or binned 16-bit
// frames out.
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"

#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "RawPictureDescriptor.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"

#include <functional>

namespace QuorImageSdkTransforms::Cuda::ImageInput {
namespace {

namespace Meta = QuorImageSdk::Metadata;
using namespace TestSupport;
using Samples = std::vector<uint16_t>;

// Packs samples as "12bit reverse": two samples in three bytes, least significant bit first.
std::vector<uint8_t> packReverse12bit(const Samples& samples)
{
    std::vector<uint8_t> bytes;
    // Each pair of samples becomes three bytes: sample i's low 8 bits, then its top 4 bits in the
    // low nibble with sample i + 1's low 4 bits in the high nibble, then sample i + 1's bits 4 to
    // 11. For example, 0x123 and 0x456 give 0x23, 0x61 and 0x45. The loop reads samples[i + 1], so
    // it expects an even count, and each value must fit in 12 bits or it spills into the next
    // nibble.
    for (size_t i = 0; i < samples.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(samples[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>((samples[i] >> 8) | ((samples[i + 1] & 0xF) << 4)));
        bytes.push_back(static_cast<uint8_t>(samples[i + 1] >> 4));
    }
    return bytes;
}

// The position inside the image a band position mirrors, the first or last one not repeated.
size_t mirrored(size_t position, size_t before, size_t after, size_t full)
{
    // Positions before the band mirror about index before without repeating it: with before = 2,
    // position 0 reads 4 and position 1 reads 3.
    if (position < before) {
        return 2 * before - position;
    }
    // The trailing band mirrors about the last image position, full - after - 1: with full = 26
    // and after = 2, position 24 reads 22 and position 25 reads 21.
    if (position >= full - after) {
        return 2 * (full - after - 1) - position;
    }
    return position;
}

// The coding set here is what makes the renderer unpack the frame as packed 12-bit rather than
// take it as stored.
RawPicture reverse12bit(RawPicture picture)
{
    picture.coding = Meta::metaValueEssenceCodingQuorRaw12bitReverse();
    return picture;
}

class ImageInputRendererTest : public InstanceTest {
protected:
    std::unique_ptr<ImageInputRendererCuda> configured(const SharedPtr<IMetaElement>& descriptor,
                                                       const SharedPtr<IMetaElement>& parameters)
    {
        auto renderer = std::make_unique<ImageInputRendererCuda>();
        // EXPECT rather than ASSERT, so a failed configure is reported and the renderer is still
        // returned to the caller.
        EXPECT_TRUE(renderer->configure(descriptor, parameters).isSuccess());
        return renderer;
    }

    SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance(const SharedPtr<IMetaElement>& descriptor,
                                                                    const SharedPtr<IMetaElement>& parameters)
    {
        // The instance takes ownership of the freshly configured renderer and pairs it with the
        // CUDA platform tools and the same descriptor.
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            configured(descriptor, parameters), std::make_shared<TransformPlatformToolsCuda>(),
            SharedPtr<IMetaElement>(descriptor), 5));
    }

    // A frame of stored bytes in a device block of exactly their size.
    SharedPtr<IAsyncSample> storedFrame(const void* bytes, size_t size)
    {
        auto metadata = Meta::createMetaElement("quorRawFrameCaptureSet");
        // The first test checks that this exposureIndex reaches the output metadata, so it must be
        // set on every stored frame.
        metadata->setPropertyAs("exposureIndex", 800);
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, size);
        // The copy is synchronous, so the bytes are on the device before the sample is pushed.
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), bytes, size, cudaMemcpyHostToDevice));
        return makeSample(0, metadata, block);
    }

    // Pushes a frame and returns the output's samples, width x height of them, read with its pitch.
    Samples render(QuorImageSdk::Transform::ITransformInstance& transform, const SharedPtr<IAsyncSample>& frame,
                   uint32_t width, uint32_t height, SharedPtr<IAsyncSample>* kept = nullptr)
    {
        SharedPtr<IAsyncSample> output;
        const Result pushed = push(transform, frame, output);
        EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        // An empty result makes the callers' size assertions fail instead of dereferencing an
        // output that was never produced.
        if (!pushed.isSuccess()) {
            return {};
        }
        // The output is filled asynchronously, so its task must be done before the device buffer
        // is read.
        EXPECT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
        const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint32_t>(Meta::metaKeyPitch());
        Samples samples(size_t{width} * height);
        // Each row copies width * 2 bytes out of a row of pitch bytes, which drops the output's
        // row padding. size_t{width} keeps width * height from being computed in 32 bits.
        EXPECT_CUDA_OK(cudaMemcpy2D(samples.data(), width * 2, output->getBuffer()->data(), pitch, width * 2, height,
                                    cudaMemcpyDeviceToHost));
        if (kept) {
            *kept = output;
        }
        return samples;
    }

    // Stored samples of width x height with sample(x, y).
    static Samples storedSamples(uint32_t width, uint32_t height, const std::function<uint16_t(size_t, size_t)>& at)
    {
        Samples samples(size_t{width} * height);
        for (size_t y = 0; y < height; ++y) {
            for (size_t x = 0; x < width; ++x) {
                // Row-major: sample (x, y) sits at y * width + x, the same layout packReverse12bit
                // and the tests index with.
                samples[y * width + x] = at(x, y);
            }
        }
        return samples;
    }

    // A packed 16 x 8 frame binned by two both ways into 12-bit samples: the unpack kernel
    // uploaded, a picture of 12 x 8 bytes.
    TwoQueueCase binnedFrames()
    {
        // The fields follow the first test's reading: a frame of 16 x 8, a display offset of 0, 0
        // and a display of 16 x 8.
        const auto descriptor = rawPictureDescriptor(reverse12bit({16, 8, 0, 0, 16, 8}));
        const auto parameters = withBinning(imageInputParameters(2, 2), 2);
        const std::vector<uint8_t> packed =
            packReverse12bit(storedSamples(16, 8, [](size_t x, size_t y) { return uint16_t(100 * y + 7 * x); }));
        TwoQueueCase c;
        // Each call builds a new instance and a new input, so the shared cases can run several
        // instances and frames. The input ignores its index.
        c.makeInstance = [this, descriptor, parameters] { return instance(descriptor, parameters); };
        c.makeInput = [this, packed](int) { return storedFrame(packed.data(), packed.size()); };
        // 8 x 4 binned samples plus overscans of 2 on each side make 12 x 8 samples of 2 bytes.
        c.rowBytes = 12 * 2;
        c.rows = 8;
        return c;
    }
};

TEST_F(ImageInputRendererTest, UnpacksTheCropAndMirrorsTheMissingOverscan)
{
    // Display 16 x 4 at the top right of a 32 x 8 frame with overscans of 2: columns 8 to 32 and rows
    // 0 to 6 are read, a band of 2 is added on the right and at the top; the output is 26 x 8.
    const auto descriptor = rawPictureDescriptor(reverse12bit({32, 8, 16, 0, 16, 4}));
    auto transform = instance(descriptor, imageInputParameters(2, 2));
    const Samples stored = storedSamples(32, 8, [](size_t x, size_t y) { return uint16_t(100 * y + x); });
    const std::vector<uint8_t> packed = packReverse12bit(stored);

    SharedPtr<IAsyncSample> output;
    const Samples image = render(*transform, storedFrame(packed.data(), packed.size()), 26, 8, &output);
    ASSERT_EQ(image.size(), 26u * 8);
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 26; ++x) {
            // Output columns 0 to 23 read stored columns 8 to 31. Columns 24 and 25 mirror to 22
            // and 21, which are stored columns 30 and 29.
            const size_t storedX = 8 + mirrored(x, 0, 2, 26);
            // Output rows 2 to 7 read stored rows 0 to 5. The top band rows 0 and 1 mirror to 4
            // and 3, which are stored rows 2 and 1.
            const size_t storedY = mirrored(y, 2, 0, 8) - 2;
            EXPECT_EQ(image[y * 26 + x], stored[storedY * 32 + storedX]) << x << ", " << y;
        }
    }
    // The output carries a new tag but keeps the input's properties.
    EXPECT_STREQ(output->getMetadata()->getTag(), "uncompressedFrameCaptureSet");
    EXPECT_EQ(output->getMetadata()->getRequiredPropertyAs<int32_t>("exposureIndex"), 800);
}

TEST_F(ImageInputRendererTest, BinsTheCropAndMirrorsTheBinnedImage)
{
    // A 16 x 8 frame whose samples are 100 x row, binned by 2 with overscans of 2: 8 x 4 binned
    // samples in a 12 x 8 output. Even binned rows weigh stored rows 4m and 4m + 2 by 0.7 and 0.3,
    // odd ones rows 4m + 1 and 4m + 3 by 0.3 and 0.7.
    const auto descriptor = rawPictureDescriptor(reverse12bit({16, 8, 0, 0, 16, 8}));
    auto parameters = withBinning(imageInputParameters(2, 2), 2);
    auto renderer = configured(descriptor, parameters);
    // The intermediate holds the whole unpacked 16 x 8 frame at 2 bytes a sample; only the output
    // has the binned 12 x 8 size.
    EXPECT_EQ(renderer->getIntermediateBufferSize(), 16u * 8 * 2);
    EXPECT_EQ(renderer->getOutputBufferSize(), 12u * 8 * 2);
    auto transform = instance(descriptor, parameters);

    const std::vector<uint8_t> packed =
        packReverse12bit(storedSamples(16, 8, [](size_t, size_t y) { return uint16_t(100 * y); }));
    // Binned row 0 is 0.7 x 0 + 0.3 x 200 = 60, and row 1 is 0.3 x 100 + 0.7 x 300 = 240. Row 2
    // uses stored rows 4 and 6 (280 + 180) and row 3 uses rows 5 and 7 (150 + 490).
    const Samples binnedRows = {60, 240, 460, 640};
    // The first frame uploads the weights and the second reuses them, so both paths must give the
    // same image.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame == 0 ? "first frame, weights uploaded" : "second frame");
        const Samples image = render(*transform, storedFrame(packed.data(), packed.size()), 12, 8);
        ASSERT_EQ(image.size(), 12u * 8);
        for (size_t y = 0; y < 8; ++y) {
            for (size_t x = 0; x < 12; ++x) {
                // Samples depend only on the row, so every column of a row expects the same value.
                // Band rows mirror as in the first test: y = 0 reads binned row 2 and y = 7 reads
                // binned row 1.
                EXPECT_EQ(image[y * 12 + x], binnedRows[mirrored(y, 2, 2, 8) - 2]) << x << ", " << y;
            }
        }
    }
}

TEST_F(ImageInputRendererTest, AReconfiguredRendererBinsWithItsNewKernels)
{
    // Kernels of 3 x 3 weights stored for binning by 2 must not serve binning by 4 (7 x 7 taps).
    const auto descriptor = rawPictureDescriptor(reverse12bit({16, 8, 0, 0, 16, 8}));
    auto renderer = configured(descriptor, withBinning(imageInputParameters(), 2));
    // This stages the binning-by-2 kernels before the reconfigure, so a renderer that kept them
    // would bin by 4 with them.
    renderer->updateFrame({}, m_queue.get(), true);
    ASSERT_TRUE(renderer->configure(descriptor, withBinning(imageInputParameters(), 4)).isSuccess());
    auto transform = SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
        std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(), SharedPtr<IMetaElement>(descriptor), 6));

    const std::vector<uint8_t> packed = packReverse12bit(Samples(16 * 8, 1000));
    // A uniform frame of 1000 binned by 4 with no overscan gives 16 / 4 by 8 / 4 = 4 x 2 samples,
    // all 1000.
    EXPECT_EQ(render(*transform, storedFrame(packed.data(), packed.size()), 4, 2), Samples(8, 1000));
}

TEST_F(ImageInputRendererTest, TwelveBitUnpackingRefusesRowsOffFourByteBoundaries)
{
    // An output allocator whose pitch is 2 bytes past a word: every other row would start inside one.
    class OddPitchAllocator final : public IMemoryAllocator {
    public:
        explicit OddPitchAllocator(IMemoryAllocator& inner)
            : m_inner(inner)
        {
        }
        void destroy() override {}
        const QuorImageSdk::Types::UUID& getPlatformId() const override { return m_inner.getPlatformId(); }
        Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) override
        {
            return m_inner.allocate(size, block);
        }
        Result allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block) override
        {
            return m_inner.allocateAligned(size, alignment, block);
        }
        Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                               SharedPtr<IMemoryBlock>& block) override
        {
            // For the 16-sample output rows of 32 bytes this gives a pitch of 34, so row 1 starts
            // at byte 34, 2 bytes into a 4-byte word.
            pitch = widthBytes + 2;
            return m_inner.allocate(pitch * height, block);
        }
        Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                               SharedPtr<IMemoryBlock>& block) override
        {
            // A zero offset keeps the first row on a word boundary, so the refusal can only come
            // from the pitch.
            offset = 0;
            return allocatePitched(widthBytes, height, pitch, block);
        }
        Result free() override { return Result::success(); }
        Result clearCache() override { return Result::success(); }

    private:
        IMemoryAllocator& m_inner;
    };

    const auto descriptor = rawPictureDescriptor({16, 4, 0, 0, 16, 4});
    auto renderer = configured(descriptor, imageInputParameters());
    // 16 x 4 samples at a byte and a half each make 96 bytes, and each packed row is 24 bytes,
    // which is the pitch set below.
    const std::vector<uint8_t> packed(16 * 4 * 3 / 2, 0x5A);
    const SharedPtr<IAsyncSample> input = storedFrame(packed.data(), packed.size());
    input->getMetadata()->setPropertyAs(Meta::metaKeyPitch(), uint64_t{24});
    renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
    OddPitchAllocator oddPitch(*m_allocator);
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    EXPECT_EQ(thrownFailure([&] {
                  // renderSample is called directly so that the odd-pitch allocator can be passed
                  // as the first allocator.
                  renderer->renderSample(input, m_queue.get(), oddPitch, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{7, "ImageInput: 12-bit unpacking stores sample pairs as 32-bit words, so its rows must start "
                          "on 4-byte boundaries (first row at byte 0 of a word, pitch 34)."}));
    // A refused frame hands out no output block.
    EXPECT_FALSE(block);
}

TEST_F(ImageInputRendererTest, SixteenBitSamplesAreCopiedWhateverTheCodingSays)
{
    RawPicture picture{8, 4, 0, 0, 8, 4};
    picture.coding = "16-bit samples";
    auto descriptor = rawPictureDescriptor(picture);
    // The bit-packing property decides that samples are copied as 16-bit values; the coding string
    // above doesn't name any known coding.
    descriptor->setPropertyAs(Meta::metaKeyBitPackingType(), Meta::metaValueBitPackingUnpackedLsb16bit());
    auto transform = instance(descriptor, imageInputParameters());
    // Values from 40000 upward use bits above the twelfth, so any 12-bit treatment would change
    // them.
    const Samples stored = storedSamples(8, 4, [](size_t x, size_t y) { return uint16_t(40000 + 10 * y + x); });
    EXPECT_EQ(render(*transform, storedFrame(stored.data(), stored.size() * 2), 8, 4), stored);

#if defined(CUDACPU_STANDIN)
    // A failed copy fails its frame alone.
    cudacpu::testing::failNextCall("cudaMemcpy2DAsync", cudaErrorInvalidValue);
    SharedPtr<IAsyncSample> output;
    const Result failed = push(*transform, storedFrame(stored.data(), stored.size() * 2), output);
    EXPECT_EQ((Failure{failed.getCode(), failed.getMessage()}),
              (Failure{1, "std::exception 'cudaMemcpy2D: cuda error: cudaErrorInvalidValue' occurred"}));
    EXPECT_EQ(render(*transform, storedFrame(stored.data(), stored.size() * 2), 8, 4), stored);
#endif
}

#if defined(CUDACPU_STANDIN)
TEST_F(ImageInputRendererTest, AFailedUnpackLaunchIsReported)
{
    const auto descriptor = rawPictureDescriptor(reverse12bit({16, 2, 0, 0, 16, 2}));
    auto transform = instance(descriptor, imageInputParameters());
    // 16 x 2 samples at a byte and a half each make 48 bytes.
    const std::vector<uint8_t> packed(48);
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    SharedPtr<IAsyncSample> output;
    const Result failed = push(*transform, storedFrame(packed.data(), packed.size()), output);
    EXPECT_EQ((Failure{failed.getCode(), failed.getMessage()}),
              (Failure{1, "Failure running ImageInput cuda kernel: cudaErrorLaunchOutOfResources."}));
    // No CUDA error is left pending for later calls once the launch failure has been reported.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

TEST_F(ImageInputRendererTest, ABinnedFrameOnAnotherQueueWaitsForTheKernelUploadAfterARefusedFirstFrame)
{
    TwoQueueCase c = binnedFrames();
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using ImageInputTeardownFailureSweep = ImageInputRendererTest;

TEST_F(ImageInputTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    expectEveryTeardownFailureToBeConsumed(binnedFrames(), *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using ImageInputPushFailureSweep = ImageInputRendererTest;

TEST_F(ImageInputPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    sweepPushFailures(pushSweepCaseOf(binnedFrames()), *m_allocator);
}
#endif

TEST_F(ImageInputRendererTest, ReportsItsBuffersAndRefusesATemporalReset)
{
    const auto descriptor = rawPictureDescriptor(RawPicture{});
    auto binned = configured(descriptor, withBinning(imageInputParameters(4, 4), 2));
    // These sizes fit a default display of 4000 x 3000. Unpacked, that is 4000 x 3000 x 2 bytes.
    // Binned by 2 with overscans of 4, the output is (2000 + 8) x (1500 + 8) x 2 bytes.
    EXPECT_EQ(binned->getIntermediateBufferSize(), 24000000u);
    EXPECT_EQ(binned->getOutputBufferSize(), 6056128u);

    auto direct = configured(descriptor, imageInputParameters(6, 6));
    EXPECT_EQ(direct->getIntermediateBufferSize(), 0u);
    // A direct renderer with overscans of 6 outputs (4000 + 12) x (3000 + 12) samples and needs no
    // intermediate.
    EXPECT_EQ(direct->getOutputBufferSize(), 4012u * 3012 * 2);
    EXPECT_EQ(direct->getInputAccessPolicy(), 1);
    EXPECT_EQ(direct->getExtraBufferSize(), 0u);
    // The return value tells whether anything was staged for upload: nothing for a direct
    // renderer, the binning kernels for a binned one.
    EXPECT_FALSE(direct->updateFrame({}, m_queue.get(), true)) << "nothing to upload";
    EXPECT_TRUE(binned->updateFrame({}, m_queue.get(), false)) << "the binning kernels wait for their upload";
    EXPECT_EQ(thrownFailure([&] { direct->resetTemporalState(); }),
              (Failure{10, "ImageInputRenderer doesn't support resetTemporalState()."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::ImageInput
