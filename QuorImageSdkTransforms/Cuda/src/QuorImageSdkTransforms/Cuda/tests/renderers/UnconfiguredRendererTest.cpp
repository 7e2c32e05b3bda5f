// Renderers called before configure: the frame operations that need the configuration refuse
// with ResultCodeInvalidState instead of reaching for one that is not there, and the sizes are 0.
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Cuda/AfaScaler/AfaScalerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferConversion/BufferConversionCuda.h"
#include "QuorImageSdkTransforms/Cuda/BufferScaler/BufferScalerCuda.h"
#include "QuorImageSdkTransforms/Cuda/Debayer/DebayerRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/ImageInput/ImageInputRendererCuda.h"
#include "QuorImageSdkTransforms/Cuda/LuMa3d/LuMa3dRendererCuda.h"
#include "TransformTestDoubles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda {
namespace {

using namespace TestSupport;

class UnconfiguredRendererTest : public InstanceTest {};

// Each case builds a fresh renderer and never calls configure on it, so every call below reaches
// the renderer in its unconfigured state.
TEST_F(UnconfiguredRendererTest, FrameOperationsAreRefusedUntilConfigure)
{
    const struct {
        const char* renderer;
        // The factory returns the common ITransformRenderer interface, so one loop body runs the
        // same checks for all six renderer types.
        std::function<std::unique_ptr<Common::ITransformRenderer>()> make;
        // updateFrame of the others does nothing that needs the configuration.
        bool updateFrameNeedsConfiguration;
    } kCases[] = {
        {"AfaRenderer", [] { return std::make_unique<AfaScaler::AfaScalerRendererCuda>(); }, true},
        {"BufferConversionRenderer", [] { return std::make_unique<BufferConversion::BufferConversionCuda>(); }, false},
        {"BufferScalerRenderer", [] { return std::make_unique<BufferScaler::BufferScalerCuda>(); }, false},
        {"DebayerRenderer", [] { return std::make_unique<Debayer::DebayerRendererCuda>(); }, true},
        {"ImageInputRenderer", [] { return std::make_unique<ImageInput::ImageInputRendererCuda>(); }, false},
        {"LuMa3dRenderer", [] { return std::make_unique<LuMa3d::LuMa3dRendererCuda>(); }, true},
    };
    // A false updateFrameNeedsConfiguration means that renderer's updateFrame is expected to
    // return without throwing, while renderSample is still refused.
    for (const auto& c : kCases) {
        // All cases share the same EXPECT lines, so the trace tags each failure with the renderer
        // it came from.
        SCOPED_TRACE(c.renderer);
        const std::unique_ptr<Common::ITransformRenderer> renderer = c.make();
        // The expected message is built from the case name, so each name must match what that
        // renderer puts into its refusal, e.g. "DebayerRenderer is not configured.".
        const Failure unconfigured{8, std::string(c.renderer) + " is not configured."};
        // With no configuration there is nothing to size, so both buffer sizes must be 0.
        EXPECT_EQ(renderer->getIntermediateBufferSize(), 0u);
        EXPECT_EQ(renderer->getOutputBufferSize(), 0u);

        const SharedPtr<IAsyncSample> input = frame(0);
        // An empty Failure{} is the expectation when updateFrame throws nothing.
        EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(input->getMetadata(), m_queue.get(), true); }),
                  c.updateFrameNeedsConfiguration ? unconfigured : Failure{});
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        EXPECT_EQ(thrownFailure([&] {
                      renderer->renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata,
                                             keepAlive);
                  }),
                  unconfigured);
        EXPECT_FALSE(block);
        EXPECT_FALSE(metadata);
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda
