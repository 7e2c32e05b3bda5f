// The buffer scaler's renderer: it scales the frame in place and hands the same block and
// metadata on.
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"

#include "CudaPlatformTestSupport.h"
#include "PictureDescriptors.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"

#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::BufferScaler {
namespace {

using namespace TestSupport;

// Fixture for the scaler tests: m_allocator and m_queue come from InstanceTest, and each helper
// builds a new renderer, instance or frame on every call.
class BufferScalerCudaTest : public InstanceTest {
protected:
    // A 3 x 2 RGB frame with rows of 48 bytes: nine floats of picture and three of padding a row.
    static constexpr uint32_t kRowPitch = 48;

    // Configures a renderer for a 3 x 2 interleaved float RGB picture. EXPECT_TRUE rather than
    // ASSERT_TRUE records a failed configure but still hands the renderer back.
    std::unique_ptr<BufferScalerCuda> configuredRenderer(const char* curve = "Telu4")
    {
        auto renderer = std::make_unique<BufferScalerCuda>();
        EXPECT_TRUE(renderer->configure(pictureDescriptor("rgb/float/interleaved", 3, 2, curve), {}).isSuccess());
        return renderer;
    }

    // Ownership of a newly configured renderer moves into the instance, with CUDA platform tools
    // and the same 3 x 2 descriptor, so the instance and its renderer agree on the picture. The 5
    // is passed as it stands.
    SharedPtr<QuorImageSdk::Transform::ITransformInstance> makeScalerInstance(const char* curve = "Telu4")
    {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            configuredRenderer(curve), std::make_shared<TransformPlatformToolsCuda>(),
            pictureDescriptor("rgb/float/interleaved", 3, 2, curve), 5));
    }

    SharedPtr<IAsyncSample> rgbFrame(const std::vector<float>& values)
    {
        // The block holds exactly the vector's bytes. The tests pass 24 floats, which is 96 bytes
        // or two rows of kRowPitch, so the vector must already hold each row's padding.
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, values.size() * sizeof(float));
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), values.data(), values.size() * sizeof(float), cudaMemcpyHostToDevice));
        return makeSample(0, frameMetadata(kRowPitch), block);
    }

    // A frame of values scaled in place: rows of nine floats of picture.
    TwoQueueCase scalingsOf(std::vector<float> values)
    {
        // Each makeInput call uploads a copy of the values that were moved into the lambda once,
        // so every frame of a case starts from the same floats. The int argument is ignored.
        TwoQueueCase c;
        c.makeInstance = [this] { return makeScalerInstance(); };
        c.makeInput = [this, values = std::move(values)](int) { return rgbFrame(values); };
        // 36 bytes is the nine picture floats of a row; the 12 padding bytes of each 48-byte row
        // are left out of the row width the case reports.
        c.rowBytes = 36;
        c.rows = 2;
        return c;
    }
};

TEST_F(BufferScalerCudaTest, ScalesTheFrameInPlaceAndHandsItOn)
{
    auto instance = makeScalerInstance();
    // The 24 floats are two rows of twelve: indices 0 to 8 are row one's picture, 9 to 11 its
    // padding, 12 to 20 row two's picture and 21 to 23 its padding.
    std::vector<float> values(24, 65535.0f);
    // A value above 65535 shows that the scaler does not clip at 1.0: 80000 is expected to become
    // 1.1499999762.
    values[1] = 80000.0f;
    values[9] = -3.0f;  // padding
    values[12] = -3.0f; // second row
    const SharedPtr<IAsyncSample> input = rgbFrame(values);
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, input, output);
    ASSERT_TRUE(pushed.isSuccess()) << pushed.getMessage();
    ASSERT_EQ(output->getTaskFuture()->wait(), QuorImageSdk::Platform::TaskStatus::Done);

    // Output and input share the same block and metadata objects, which is what in place means
    // here: no copy and no new metadata.
    EXPECT_EQ(output->getBuffer().get(), input->getBuffer().get());
    EXPECT_EQ(output->getMetadata().get(), input->getMetadata().get());
    std::vector<float> scaled(24);
    // Reading back 96 bytes returns both rows with their padding, so the padding checks below can
    // run.
    ASSERT_CUDA_OK(cudaMemcpy(scaled.data(), output->getBuffer()->data(), 96, cudaMemcpyDeviceToHost));
    // EXPECT_EQ on floats requires the kernel's results bit for bit: 65535 maps to exactly 1.0, -3
    // inside the picture to 0.0, and row two's last picture float (index 20) to 1.0.
    EXPECT_EQ(scaled[0], 1.0f);
    EXPECT_EQ(scaled[1], 1.1499999762f);
    EXPECT_EQ(scaled[9], -3.0f) << "padding is not touched";
    EXPECT_EQ(scaled[11], 65535.0f) << "padding is not touched";
    EXPECT_EQ(scaled[12], 0.0f);
    EXPECT_EQ(scaled[20], 1.0f);
}

// Zero sizes for output, intermediate and extra memory mean the renderer asks for no memory beyond
// the block it writes in place. updateFrame is expected to return false.
TEST_F(BufferScalerCudaTest, WorksInPlaceWithoutMemoryOfItsOwn)
{
    auto renderer = configuredRenderer();
    EXPECT_EQ(renderer->getInputAccessPolicy(), 0);
    EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);
    EXPECT_EQ(renderer->getOutputBufferSize(), 0u);
    EXPECT_EQ(renderer->getExtraBufferSize(), 0u);
    EXPECT_FALSE(renderer->updateFrame(frameMetadata(kRowPitch), m_queue.get(), true));
    EXPECT_EQ(thrownFailure([&] { renderer->resetTemporalState(); }),
              (Failure{10, "BufferScalerRenderer doesn't support resetTemporalState()."}));
}

TEST_F(BufferScalerCudaTest, RefusesAQueueOfAnotherPlatform)
{
    auto renderer = configuredRenderer();
    // A queue from outside the CUDA platform is refused with code 5 and this exact message.
    EXPECT_EQ(renderSampleOnForeignQueue(*renderer, rgbFrame(std::vector<float>(24)), *m_allocator),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
}

#if defined(CUDACPU_STANDIN)
// This test is built only when CUDACPU_STANDIN is defined, where cudacpu::testing::failNextCall
// makes the next named runtime call return the given error.
TEST_F(BufferScalerCudaTest, AFailedLaunchIsReported)
{
    auto instance = makeScalerInstance();
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorInvalidConfiguration);
    SharedPtr<IAsyncSample> output;
    const Result pushed = push(*instance, rgbFrame(std::vector<float>(24)), output);
    // The push reports code 1 with the runtime's error name. cudaGetLastError then returning
    // cudaSuccess shows the error was cleared from the thread and does not leak into later calls.
    EXPECT_EQ(pushed.getCode(), 1);
    EXPECT_STREQ(pushed.getMessage(), "Failure running BufferScaler cuda kernel: cudaErrorInvalidConfiguration.");
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

using BufferScalerTeardownFailureSweep = BufferScalerCudaTest;

TEST_F(BufferScalerTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    std::vector<float> values(24);
    for (size_t i = 0; i < values.size(); ++i) {
        // The values 0, 1000, ..., 23000 give every float of both rows, padding included, a value
        // of its own.
        values[i] = 1000.0f * static_cast<float>(i);
    }
    const TwoQueueCase c = scalingsOf(values);
    expectAFailedReleaseLeavesAnotherQueuesPushAlone(c, *m_allocator);
    expectEveryTeardownFailureToBeConsumed(c, *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using BufferScalerPushFailureSweep = BufferScalerCudaTest;

TEST_F(BufferScalerPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // Both rows are 30000, except 80000 at index 1 of row one and 65535 at index 1 of row two
    // (index 13), so each frame mixes values below, at and above 65535.
    std::vector<float> values(24, 30000.0f);
    values[1] = 80000.0f;
    values[13] = 65535.0f;
    sweepPushFailures(pushSweepCaseOf(scalingsOf(values)), *m_allocator);
}

TEST_F(BufferScalerPushFailureSweep, EveryRefusedAllocationOfAPushLeavesItsInputForTheRetry)
{
    // The same frame as the runtime-failure sweep, pushed here while allocations are refused.
    std::vector<float> values(24, 30000.0f);
    values[1] = 80000.0f;
    values[13] = 65535.0f;
    sweepRefusedAllocationsOfAPush(pushSweepCaseOf(scalingsOf(values)), *m_allocator);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::BufferScaler
