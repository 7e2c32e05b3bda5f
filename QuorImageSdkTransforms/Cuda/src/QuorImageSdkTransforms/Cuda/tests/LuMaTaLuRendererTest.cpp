// The LuMaTaLu renderer: table staging per frame, the in-place output, ordering of frames on
// different queues and its failures.
#include "CudaPlatformTestSupport.h"
#include "LuMaTaLuTestSupport.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Cuda/LuMaTaLu/LuMaTaLuRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/TransformPlatformToolsCuda.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"
#include "lutFunc/cicQLut.h"
#include "quor/cicCameraImageCore.h"

#include <cmath>
#include <random>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {
namespace {

using namespace TestSupport;
namespace Meta = QuorImageSdk::Metadata;

// Default LuMaTaLu parameters with the transfer curve override set to the given name, such as
// "Telu3" or "Telu4".
SharedPtr<IMetaElement> curveParameters(const char* transferCurve)
{
    SharedPtr<IMetaElement> parameters = luMaTaLuParameters();
    parameters->setPropertyAs(Common::luMaTaLuKeyTransferCurveOverride(), transferCurve);
    return parameters;
}

class LuMaTaLuRendererTest : public InstanceTest {
protected:
    // A failed configure is reported through EXPECT_TRUE, and the renderer is still returned so
    // the test continues.
    static std::unique_ptr<LuMaTaLuRendererCuda> configured(const DebayeredClip& clip, const char* transferCurve)
    {
        auto renderer = std::make_unique<LuMaTaLuRendererCuda>();
        EXPECT_TRUE(renderer->configure(debayeredDescriptor(clip), curveParameters(transferCurve)).isSuccess());
        return renderer;
    }

    // A frame of random debayered codes (three floats a pixel, rows 8 bytes wider than the
    // pixels) with its capture set.
    SharedPtr<IAsyncSample> sample(const DebayeredClip& clip, uint32_t temperature = 5600)
    {
        // Each pixel is three 4-byte floats, plus 8 bytes of padding per row. For width 10 that is
        // 128 bytes, or 32 floats.
        const uint32_t pitch = 12 * clip.width + 8;
        // The fixed seed makes every call give the same codes, so sample(clip) called twice yields
        // identical frames that differ only in temperature.
        std::mt19937 generator(5);
        std::uniform_real_distribution<float> code(0.0f, 4000.0f);
        // The padding floats get random values too, so the test can check that rendering leaves
        // them untouched.
        std::vector<float> values(size_t{pitch / 4} * clip.height);
        for (float& value : values) {
            value = code(generator);
        }
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, uint64_t{pitch} * clip.height);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), values.data(), values.size() * 4, cudaMemcpyHostToDevice));
        SharedPtr<IMetaElement> metadata = debayeredFrame(800, temperature);
        metadata->setPropertyAs(Meta::metaKeyPitch(), pitch);
        return makeSample(0, metadata, block);
    }

    static std::vector<float> contents(const IMemoryBlock& block, size_t floats)
    {
        std::vector<float> values(floats);
        EXPECT_CUDA_OK(cudaMemcpy(values.data(), block.data(), floats * 4, cudaMemcpyDeviceToHost));
        return values;
    }

    struct Rendered {
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
    };

    // Renders, then synchronizes the queue so the caller can read the device block. m_keepAlive
    // receives what the frame needs until it completes.
    Rendered render(LuMaTaLuRendererCuda& renderer, const SharedPtr<IAsyncSample>& input)
    {
        Rendered rendered;
        renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, rendered.block, rendered.metadata,
                              m_keepAlive);
        // Without the synchronize, a host copy could read the block before the kernel has written
        // it.
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(m_queue)));
        return rendered;
    }

    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> m_keepAlive;
};

TEST_F(LuMaTaLuRendererTest, FramesAreRewrittenInPlaceAndTablesStagedWhenTheyChange)
{
    struct Case {
        DebayeredClip clip;
        const char* transferCurve;
    };
    const Case cases[] = {{DebayeredClip{}, "Telu3"}, {DebayeredClip{}, "Telu4"}, {gen3DebayeredClip(), "Telu4"}};
    for (const Case& c : cases) {
        auto renderer = configured(c.clip, c.transferCurve);
        // No output, intermediate or policy requirements are declared because the renderer writes
        // into the input block.
        EXPECT_EQ(renderer->getInputAccessPolicy(), 0);
        EXPECT_EQ(renderer->getOutputBufferSize(), 0u);
        EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);

        const SharedPtr<IAsyncSample> input = sample(c.clip);
        const size_t floats = input->getBuffer()->getSize() / 4;
        const std::vector<float> before = contents(*input->getBuffer(), floats);
        // true on the first update means tables were staged for this frame.
        EXPECT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true)) << c.transferCurve;
        const Rendered rendered = render(*renderer, input);
        EXPECT_EQ(rendered.block.get(), input->getBuffer().get());
        ASSERT_TRUE(rendered.metadata);
        EXPECT_NE(rendered.metadata.get(), input->getMetadata().get()) << "the prepared clone";
        const std::vector<float> after = contents(*rendered.block, floats);
        // Each row holds 3*width pixel floats followed by 2 padding floats.
        const uint32_t pitchFloats = (12 * c.clip.width + 8) / 4;
        for (size_t i = 0; i < floats; ++i) {
            if (i % pitchFloats < size_t{3} * c.clip.width) {
                // Pixel floats must be finite and within 0..65535. Padding floats must equal their
                // values before rendering.
                ASSERT_TRUE(std::isfinite(after[i]) && after[i] >= 0.0f && after[i] <= 65535.0f) << i;
            } else {
                ASSERT_EQ(after[i], before[i]) << "padding " << i;
            }
        }
        // At least one pixel float was rewritten.
        EXPECT_NE(after, before);

        // The same metadata again stages nothing, and the frame still renders with the tables
        // already on the device.
        EXPECT_FALSE(renderer->updateFrame(input->getMetadata(), m_queue.get(), false)) << c.transferCurve;
        render(*renderer, input);
    }
}

// A 5x2 monochrome frame has one float per pixel and a pitch of exactly 4*width, so there is no
// padding.
TEST_F(LuMaTaLuRendererTest, MonochromeFramesGoThroughTheQlutDecodingAndTheTelu3Curve)
{
    DebayeredClip clip;
    clip.pixelFormat = "monochrome/float";
    clip.width = 5;
    clip.height = 2;
    auto renderer = configured(clip, "Telu3");
    // The codes cover a fraction (1.5 truncates to 1), the last in-table code 4095, codes past the
    // table (4096) and a negative code (-2); the last two both decode to 0.
    const std::vector<float> frame = {0.0f, 1.5f, 1023.0f, 1024.9f, 2047.0f, 3000.25f, 4095.0f, 4096.0f, -2.0f, 17.0f};
    const uint32_t pitch = 4 * clip.width;
    SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, frame.size() * 4);
    ASSERT_CUDA_OK(cudaMemcpy(block->data(), frame.data(), frame.size() * 4, cudaMemcpyHostToDevice));
    SharedPtr<IMetaElement> metadata = debayeredFrame();
    metadata->setPropertyAs(Meta::metaKeyPitch(), pitch);
    const SharedPtr<IAsyncSample> input = makeSample(0, metadata, block);
    ASSERT_TRUE(renderer->updateFrame(metadata, m_queue.get(), true));
    const Rendered rendered = render(*renderer, input);

    // The first-generation core's QLut decoding and its Telu3 curve scaled to 0..65535, both
    // read by truncated index, 0 outside the tables.
    const camera_image_core::QLut decoding(3);
    std::vector<int32_t> linear(decoding.getTableLength());
    decoding.fillTable(linear);
    Common::LuMaTaLu::LuMaTaLuConfig config(debayeredDescriptor(clip), curveParameters("Telu3"), true);
    std::vector<float> curve(65536);
    float minimum = -1.0f;
    float maximum = -1.0f;
    // getLutFloat must return 0 before its curve is used.
    ASSERT_EQ(config.getCicManager().getCameraImageCore()->getLutFloat(5, 65536, curve.data(), minimum, maximum), 0);
    std::vector<float> expected;
    for (const float v : frame) {
        // The code is truncated as the kernel does, then decoded; codes outside 0..4095 decode to
        // 0.
        const int code = static_cast<int>(v);
        const float value = code >= 0 && code < 4096 ? static_cast<float>(linear[static_cast<size_t>(code)]) : 0.0f;
        // The decoded value is truncated again to index the 65536-entry curve, and the result is
        // scaled to 0..65535.
        expected.push_back(curve[static_cast<size_t>(value)] * 65535.0f);
    }
    // Exact equality holds because the expected values follow the same operations as the kernel.
    EXPECT_EQ(contents(*rendered.block, frame.size()), expected);
}

TEST_F(LuMaTaLuRendererTest, AColourTemperatureChangeStagesTheCorrectionTablesAgain)
{
    const DebayeredClip clip = gen3DebayeredClip();
    auto renderer = configured(clip, "Telu4");
    // The default temperature 5600 stages tables on the first update.
    ASSERT_TRUE(renderer->updateFrame(sample(clip)->getMetadata(), m_queue.get(), true));
    render(*renderer, sample(clip));
    // An identical frame stages nothing.
    EXPECT_FALSE(renderer->updateFrame(sample(clip)->getMetadata(), m_queue.get(), false));
    render(*renderer, sample(clip));
    // Only the temperature changes, and that alone restages.
    EXPECT_TRUE(renderer->updateFrame(sample(clip, 3200)->getMetadata(), m_queue.get(), false));
    render(*renderer, sample(clip, 3200));
}

#if defined(CUDACPU_STANDIN)
TEST_F(LuMaTaLuRendererTest, AFrameOnAnotherQueueWaitsForTheTableUpload)
{
    const DebayeredClip clip = gen3DebayeredClip();
    TwoQueueCase c;
    c.makeInstance = [&] {
        return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
            configured(clip, "Telu4"), std::make_shared<TransformPlatformToolsCuda>(), debayeredDescriptor(clip), 9));
    };
    c.makeInput = [&](int) { return sample(clip); };
    // Only the 12*width pixel bytes of a row are counted, not the 8 padding bytes of the pitch.
    c.rowBytes = uint64_t{12} * clip.width;
    c.rows = clip.height;
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
}

TEST_F(LuMaTaLuRendererTest, AFailedLaunchIsReported)
{
    const DebayeredClip clip;
    auto renderer = configured(clip, "Telu3");
    const SharedPtr<IAsyncSample> input = sample(clip);
    renderer->updateFrame(input->getMetadata(), m_queue.get(), true);
    // The next kernel launch fails with cudaErrorLaunchOutOfResources.
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    // The failure surfaces as a thrown Failure with code 1 and the CUDA error name in its message.
    EXPECT_EQ(thrownFailure([&] { render(*renderer, input); }),
              (Failure{1, "Failure running LuMaTaLu cuda kernel: cudaErrorLaunchOutOfResources."}));
    // The launch error does not stay pending after the throw.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}
#endif

TEST_F(LuMaTaLuRendererTest, RefusesForeignQueuesTemporalResetsAndFramesWithAnotherExposureIndex)
{
    DebayeredClip clip;
    clip.exposureIndex = 800;
    auto renderer = configured(clip, "Telu3");
    ForeignQueue foreign;
    const SharedPtr<IAsyncSample> input = sample(clip);
    // A queue provider that is not the CUDA one is refused with code 5 before anything else is
    // done.
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(input->getMetadata(), &foreign, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    EXPECT_EQ(thrownFailure([&] { renderer->resetTemporalState(); }),
              (Failure{10, "LuMaTaLuRenderer doesn't support resetTemporalState()."}));
    // The clone keeps the original metadata intact for the valid update that follows.
    const SharedPtr<IMetaElement> changed = input->getMetadata()->clone(nullptr);
    changed->setPropertyAs(Meta::metaKeyExposureIndex(), 1600u);
    // A frame whose exposure index differs from the configured 800 is refused with code 7.
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(changed, m_queue.get(), true); }).code, 7);
    // The refusals above leave the renderer able to accept a valid frame.
    ASSERT_TRUE(renderer->updateFrame(input->getMetadata(), m_queue.get(), true));
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    // renderSample checks the queue type too, even after a successful update.
    EXPECT_EQ(thrownFailure([&] {
                  renderer->renderSample(input, &foreign, *m_allocator, *m_allocator, block, metadata, m_keepAlive);
              }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
