// The renderer steps around kernels, shown on a renderer whose kernel copies the frame.
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "CopyFrameKernel.h"
#include "CudaPlatformTestSupport.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "TransformTestDoubles.h"

#include <numeric>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using namespace TestSupport;
using Common::TransformKind;
using Common::transformTraits;

// Copies each 16-bit frame of its descriptor's size into a new pitched block.
class CopyRenderer final : public Common::ITransformRenderer {
public:
    // Keeps the launch block dimensions for every render; one test passes 1025 threads here to
    // make the launch itself fail.
    explicit CopyRenderer(dim3 block)
        : m_block(block)
    {
    }

    // Reads only the stored width and height and ignores the second metadata argument; both stay 0
    // until this runs, so configure must come before getOutputBufferSize or renderSample size
    // anything.
    Result configure(SharedPtr<IMetaElement> descriptor, SharedPtr<IMetaElement>) override
    {
        namespace Meta = QuorImageSdk::Metadata;
        m_width = descriptor->getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth());
        m_height = descriptor->getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight());
        return {};
    }
    int getInputAccessPolicy() override { return 1; }
    uint64_t getIntermediateBufferSize() override { return 0; }
    // Two bytes per 16-bit sample, computed in 64 bits so width times height cannot wrap in 32;
    // for example, width 8 and height 4 give 2 * 8 * 4 = 64 bytes.
    uint64_t getOutputBufferSize() override { return uint64_t{2} * m_width * m_height; }
    uint64_t getExtraBufferSize() override { return 0; }
    bool updateFrame(const SharedPtr<IMetaElement>&, ICommandQueueProvider*, bool) override { return false; }
    void renderSample(SharedPtr<IAsyncSample> input, ICommandQueueProvider* queue, IMemoryAllocator& outputAllocator,
                      IMemoryAllocator&, SharedPtr<IMemoryBlock>& outMemBlock, SharedPtr<IMetaElement>& outputMetadata,
                      std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>&) override
    {
        // Borrows the Debayer traits so refusals and launch failures carry Debayer's label, which
        // is why the expected messages name Debayer.
        const auto& traits = transformTraits(TransformKind::Debayer);
        // Checked before any allocation, so a queue of another platform fails before output memory
        // is taken; the test with a foreign queue expects the thrown Failure{5, "Invalid
        // processingQueueProvider type."}.
        ICudaCommandQueueProvider& cudaQueue = requireCudaQueue(queue, traits);
        // The row width is 2 * m_width bytes; the allocator picks the pitch, which may be larger,
        // and the copy test only requires it to be at least the input's.
        PitchedOutput output = allocatePitchedOutput(outputAllocator, uint64_t{2} * m_width, m_height);
        const SharedPtr<IMetaElement> metadata = input->getMetadata();
        // The input's rows may be padded, so the kernel is given the input pitch from the metadata
        // and not the row width.
        const auto inputPitch = metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
        // Queued on the CUDA queue's stream, so the copy finishes asynchronously; the tests wait
        // on the output's task future before reading it.
        launchCopyFrame(static_cast<const uint8_t*>(input->getBuffer()->data()), inputPitch,
                        static_cast<uint8_t*>(output.data()), output.pitch, 2 * m_width, m_height, m_block,
                        cudaQueue.getStream());
        // The tests show this reports a failed launch with the traits' label, such as "Failure
        // running Debayer cuda kernel: cudaErrorInvalidConfiguration.", and leaves no error on the
        // thread, while an error set before the render is not blamed on the launch.
        checkKernelLaunch(traits.kernelLabel);
        // Clones the input's metadata and gives it the new block's pitch, so the input keeps its
        // own pitch and tag; a pitch of 2^32 or more throws here with code 7.
        outputMetadata = cloneFrameMetadataWithPitch(*metadata, output.pitch);
        // Handed over last, after the metadata clone, which can throw.
        outMemBlock = std::move(output.block);
    }
    void resetTemporalState() override {}

private:
    dim3 m_block;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

// Builds CUDA instances around CopyRenderer and feeds them a numbered frame, so the tests can
// check copied bytes and reported failures.
class RendererSupportTest : public InstanceTest {
protected:
    // The default block of 32 threads is a valid launch shape.
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> makeCopyInstance(dim3 block = dim3(32))
    {
        // As the builder does: the renderer is configured before its instance exists.
        auto renderer = std::make_unique<CopyRenderer>(block);
        // The Result of configure is dropped; the uncompressed descriptor is assumed to carry both
        // dimensions.
        renderer->configure(uncompressedDescriptor(), {});
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(), uncompressedDescriptor(), 91));
    }

    // An 8 x 4 frame of distinct bytes in a tight device block.
    SharedPtr<IAsyncSample> numberedFrame()
    {
        std::vector<uint8_t> bytes(kFrameSize);
        // Counts up from 1, so bytes differ from their neighbours until uint8_t wraps after 255,
        // and a shifted or missed row shows up as a mismatch.
        std::iota(bytes.begin(), bytes.end(), uint8_t{1});
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, kFrameSize);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), bytes.data(), kFrameSize, cudaMemcpyHostToDevice));
        // The metadata states kPitch, which is the pitch the renderer will read from the input.
        return makeSample(0, frameMetadata(kPitch), block);
    }

    // The launch failure the renderer reports, and that no error is left on the thread.
    std::string launchFailure(dim3 block)
    {
        auto instance = makeCopyInstance(block);
        SharedPtr<IAsyncSample> output;
        // A failed launch comes back from push as a Result with code 1 instead of escaping as an
        // exception.
        const Result result = push(*instance, numberedFrame(), output);
        EXPECT_EQ(result.getCode(), 1);
        // cudaGetLastError also clears the error, so this checks that the render did not leave its
        // failure for a later CUDA call.
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);
        return result.getMessage();
    }
};

TEST_F(RendererSupportTest, ACopiedFrameComesOutWithThePitchOfItsNewBlock)
{
    auto instance = makeCopyInstance();
    const SharedPtr<IAsyncSample> input = numberedFrame();
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, input, output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    ASSERT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);

    // Read as uint32_t because the cloned metadata stores the pitch in 32 bits.
    const auto pitch = output->getMetadata()->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyPitch());
    EXPECT_GE(pitch, kPitch);
    std::vector<uint8_t> copied(kPitch * 4);
    // Copies only kPitch bytes from each of the 4 rows, dropping the output's padding, so the host
    // buffer compares directly with the tight input bytes.
    ASSERT_CUDA_OK(
        cudaMemcpy2D(copied.data(), kPitch, output->getBuffer()->data(), pitch, kPitch, 4, cudaMemcpyDeviceToHost));
    std::vector<uint8_t> expected(kFrameSize);
    std::iota(expected.begin(), expected.end(), uint8_t{1});
    EXPECT_EQ(copied, expected);

    // A clone: the input's metadata keeps its own pitch.
    EXPECT_NE(output->getMetadata().get(), input->getMetadata().get());
    EXPECT_EQ(input->getMetadata()->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch()), kPitch);
    EXPECT_STREQ(output->getMetadata()->getTag(), input->getMetadata()->getTag());
}

TEST_F(RendererSupportTest, AQueueOfAnotherPlatformIsRefusedWithTheTransformsMessage)
{
    // Called without an instance, so the thrown failure reaches thrownFailure instead of being
    // turned into a Result.
    CopyRenderer renderer{dim3(32)};
    renderer.configure(uncompressedDescriptor(), {});
    ForeignQueue cpuQueue;
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(numberedFrame(), &cpuQueue, *m_allocator, *m_allocator, block, metadata,
                                        keepAlive);
              }),
              (Failure{5, "Invalid processingQueueProvider type."}));
}

TEST_F(RendererSupportTest, AnErrorLeftOnTheThreadBeforeTheRenderIsNotBlamedOnItsLaunch)
{
    auto instance = makeCopyInstance();
    const SharedPtr<IAsyncSample> input = numberedFrame();
    // Device -1 is invalid, so this deliberately leaves cudaErrorInvalidDevice on the thread
    // before the render.
    ASSERT_EQ(cudaSetDevice(-1), cudaErrorInvalidDevice);
    // Peeking does not clear the error, so it is still present when push runs.
    ASSERT_EQ(cudaPeekAtLastError(), cudaErrorInvalidDevice) << "the caller's error is on the thread";
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, input, output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    EXPECT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);
    // After the render, the earlier error is gone from the thread, even though the push succeeded.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

TEST_F(RendererSupportTest, ABlockOfTooManyThreadsIsReportedAsAKernelFailure)
{
    // 1025 is one more than CUDA's limit of 1024 threads per block, so the launch configuration
    // itself is invalid.
    EXPECT_EQ(launchFailure(dim3(1025)), "Failure running Debayer cuda kernel: cudaErrorInvalidConfiguration.");
}

#if defined(CUDACPU_STANDIN)
TEST_F(RendererSupportTest, AFailedLaunchIsReportedAndTakenOffTheThread)
{
    // The cudacpu hook fails the next cudaLaunchKernel, so the failure path runs even with a valid
    // 32-thread block.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorInvalidConfiguration);
    EXPECT_EQ(launchFailure(dim3(32)), "Failure running Debayer cuda kernel: cudaErrorInvalidConfiguration.");
}
#endif

TEST(RendererSupport, OutputMetadataRefusesAPitchBeyond32Bits)
{
    const auto input = frameMetadata(16);
    // 1 << 32 is the smallest pitch that does not fit in 32 bits, and it throws with code 7.
    EXPECT_EQ(thrownFailure([&] { cloneFrameMetadataWithPitch(*input, uint64_t{1} << 32); }).code, 7);
    // 4294967295 is the largest 32-bit value, so it is accepted and reads back unchanged as
    // uint32_t.
    const auto output = cloneFrameMetadataWithPitch(*input, 4294967295u);
    EXPECT_EQ(output->getProperty(QuorImageSdk::Metadata::metaKeyPitch())->getTypeCategory(), 1);
    EXPECT_EQ(output->getRequiredPropertyAs<uint32_t>(QuorImageSdk::Metadata::metaKeyPitch()), 4294967295u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
