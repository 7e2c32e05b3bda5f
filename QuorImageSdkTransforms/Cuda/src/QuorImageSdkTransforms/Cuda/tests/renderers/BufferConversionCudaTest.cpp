// The buffer conversion's renderer: a new pitched block per frame in the target format, frame
// metadata that differs from the input's only in "pitch", and its refusals.
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"

#include "CudaPlatformTestSupport.h"
#include "PictureDescriptors.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"

#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {
namespace {

using namespace TestSupport;

SharedPtr<IMetaElement> target(const char* format)
{
    auto parameters = QuorImageSdk::Metadata::createMetaElement("BufferConversionParameters");
    parameters->setPropertyAs("targetPixelFormat", format);
    return parameters;
}

// Every renderer here converts the same 3 x 2 picture, so each expected size below is built from 3
// columns and 2 rows.
class BufferConversionCudaTest : public InstanceTest {
protected:
    // A 3 x 2 RGB float frame with rows of 48 bytes.
    static constexpr uint32_t kRowPitch = 48;

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    std::unique_ptr<BufferConversionCuda> configuredRenderer(const char* format = "rgba/ushort/interleaved")
    {
        auto renderer = std::make_unique<BufferConversionCuda>();
        EXPECT_TRUE(renderer->configure(pictureDescriptor("rgb/float/interleaved", 3, 2), target(format)).isSuccess());
        return renderer;
    }

    SharedPtr<QuorImageSdk::Transform::ITransformInstance> makeConversionInstance()
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
            new Common::IntraTransformInstance(configuredRenderer(), std::make_shared<TransformPlatformToolsCuda>(),
                                               pictureDescriptor("rgb/float/interleaved", 3, 2), 6));
    }

    SharedPtr<IAsyncSample> rgbFrame(const std::vector<float>& values)
    {
        // Each row of 48 bytes holds 12 floats: 9 for the 3 RGB pixels and 3 of padding. So the 24
        // values fill both rows, padding included.
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, values.size() * sizeof(float));
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), values.data(), values.size() * sizeof(float), cudaMemcpyHostToDevice));
        auto metadata = frameMetadata(kRowPitch);
        metadata->setPropertyAs("exposureIndex", 800u);
        return makeSample(0, std::move(metadata), block);
    }

    // Conversions of a frame of values into RGBA ushort rows of 24 bytes.
    TwoQueueCase conversionsOf(std::vector<float> values)
    {
        // Packages conversions for the shared two-queue and sweep helpers: each call of makeInput
        // uploads the captured values again into a fresh device block.
        TwoQueueCase c;
        c.makeInstance = [this] { return makeConversionInstance(); };
        c.makeInput = [this, values = std::move(values)](int) { return rgbFrame(values); };
        // 3 RGBA ushort pixels take 3 x 4 x 2 = 24 bytes a row.
        c.rowBytes = 24;
        c.rows = 2;
        return c;
    }
};

TEST_F(BufferConversionCudaTest, ConvertsIntoANewBlockDescribedByItsPitch)
{
    auto instance = makeConversionInstance();
    std::vector<float> values(24, 0.5f);
    // Index 9 is the first of row 0's padding floats (9 to 11). If the conversion read it as a
    // sample, the checks on the six pixels below would fail.
    values[9] = 99.0f; // padding
    const SharedPtr<IAsyncSample> input = rgbFrame(values);
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, input, output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    ASSERT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
    // The output is a block of its own; the input's block is not reused.
    EXPECT_NE(output->getBuffer().get(), input->getBuffer().get());

    const SharedPtr<IMetaElement> metadata = output->getMetadata();
    ASSERT_NE(metadata.get(), input->getMetadata().get());
    const auto pitch = metadata->getRequiredPropertyAs<uint32_t>("pitch");
    EXPECT_GE(pitch, 24u);
    // Puts the input's pitch back on a copy of the output metadata, so the equal hashes show that
    // no other property changed.
    const auto restored = metadata->clone(nullptr);
    restored->setProperty("pitch", input->getMetadata()->getProperty("pitch"));
    EXPECT_EQ(QuorImageSdk::Metadata::computeMetaElementHash(*restored),
              QuorImageSdk::Metadata::computeMetaElementHash(*input->getMetadata()))
        << "only the pitch differs";

    std::vector<uint16_t> codes(24);
    // Copies the two tight 24-byte rows out of the pitched output block.
    ASSERT_CUDA_OK(cudaMemcpy2D(codes.data(), 24, output->getBuffer()->data(), pitch, 24, 2, cudaMemcpyDeviceToHost));
    for (size_t pixel = 0; pixel < 6; ++pixel) {
        // 0.5 x 65535 = 32767.5, which gives code 32768. Alpha is absent from the RGB input and
        // comes out as full scale, 65535.
        EXPECT_EQ(codes[4 * pixel], 32768) << pixel;
        EXPECT_EQ(codes[4 * pixel + 3], 65535) << pixel;
    }
}

TEST_F(BufferConversionCudaTest, TheOutputSizeIsThatOfTheConvertedPicture)
{
    struct Case {
        const char* format;
        uint64_t bytes;
    };
    // Bytes are columns x bytes per pixel x rows. For example, rgb ushort is 3 x 6 x 2 = 36, and
    // both four-channel formats are 3 x 8 x 2 = 48.
    for (const Case& c : {Case{"rgb/ushort/interleaved", 3 * 6 * 2}, Case{"rgba/ushort/interleaved", 3 * 8 * 2},
                          Case{"aycbcr/ushort/interleaved", 3 * 8 * 2}}) {
        auto renderer = configuredRenderer(c.format);
        EXPECT_EQ(renderer->getOutputBufferSize(), c.bytes) << c.format;
        EXPECT_EQ(renderer->getInputAccessPolicy(), 1);
        EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);
        EXPECT_EQ(renderer->getExtraBufferSize(), 0u);
    }
    BufferConversionCuda fromYcbcr;
    ASSERT_TRUE(
        fromYcbcr.configure(pictureDescriptor("aycbcr/ushort/interleaved", 5, 3), target("rgba/float/interleaved"))
            .isSuccess());
    // A 5 x 3 picture in four float channels: 5 x 16 x 3 = 240 bytes.
    EXPECT_EQ(fromYcbcr.getOutputBufferSize(), 5u * 16 * 3);
    // Nothing is staged for a frame, so there is nothing for the queue to wait on.
    EXPECT_FALSE(fromYcbcr.updateFrame(frameMetadata(40), m_queue.get(), true));
    EXPECT_EQ(thrownFailure([&] { fromYcbcr.resetTemporalState(); }),
              (Failure{10, "BufferConversionRenderer doesn't support resetTemporalState()."}));
}

TEST_F(BufferConversionCudaTest, ConfigureRefusesMissingParameters)
{
    BufferConversionCuda renderer;
    // An empty parameter element is refused with code 8.
    EXPECT_EQ(thrownFailure([&] { renderer.configure(pictureDescriptor("rgb/float/interleaved", 3, 2), {}); }),
              (Failure{8, "Missing parameters."}));
}

TEST_F(BufferConversionCudaTest, RefusesAQueueOfAnotherPlatform)
{
    auto renderer = configuredRenderer();
    EXPECT_EQ(renderSampleOnForeignQueue(*renderer, rgbFrame(std::vector<float>(24)), *m_allocator),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
}

#if defined(CUDACPU_STANDIN)
// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using BufferConversionPushFailureSweep = BufferConversionCudaTest;

TEST_F(BufferConversionPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // Uneven values, so that each output the sweep compares after a failed call differs from pixel
    // to pixel.
    std::vector<float> values(24, 0.25f);
    values[1] = 0.75f;
    values[13] = 1.5f;
    sweepPushFailures(pushSweepCaseOf(conversionsOf(values)), *m_allocator);
}

TEST_F(BufferConversionCudaTest, AFailedLaunchIsReported)
{
    auto instance = makeConversionInstance();
    // Makes only the next kernel launch fail, with the given error.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorInvalidConfiguration);
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, rgbFrame(std::vector<float>(24)), output);
    EXPECT_EQ(pushed.getCode(), 1);
    EXPECT_STREQ(pushed.getMessage(), "Failure running BufferConversion cuda kernel: cudaErrorInvalidConfiguration.");
    // The failure is reported through the result, and no error is left pending in the runtime for
    // later calls to pick up.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

using BufferConversionTeardownFailureSweep = BufferConversionCudaTest;

TEST_F(BufferConversionTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    std::vector<float> values(24);
    // A ramp from 0 to 0.92, different in every sample, padding included.
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = 0.04f * static_cast<float>(i);
    }
    expectEveryTeardownFailureToBeConsumed(conversionsOf(values), *m_allocator);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
