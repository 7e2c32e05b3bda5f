// The Denoise renderer: the first frame after construction or a reset, the temporal state, its
// tables, the ordering of frames on different queues, its failures, and its life inside the
// stream instance.
#include "QuorImageSdkTransforms/Cuda/Denoise/DenoiseRendererCuda.h"

#include "CicTestMetadata.h"
#include "CudaPlatformTestSupport.h"
#include "DenoiseTestCore.h"
#include "DenoiseTestDescriptors.h"
#include "HostLutStores.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/TransformTraits.h"
#include "SarnDenoiseReference.h"
#include "TeardownFailures.h"
#include "TestClips.h"
#include "TransformTestDoubles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::Denoise {
namespace {

using namespace TestSupport;
using QuorImageSdk::IInterfaceObject;

// Tests that drive DenoiseRendererCuda over small 10x6 frames of 16-bit Bayer samples and check
// the pictures it hands out against host values. The fixture builds on GpuQueueTest and wraps its
// device allocator in a PaddingAllocator, which is passed as the intermediate allocator so that
// its rows and blocks can be told apart from output blocks. render() feeds one frame through
// updateFrame, renderSample and commitFrame in that order, and passes m_firstFrame as true only on
// the first frame since the fixture began or since a test set the flag back. samplesOf waits for
// the device and reads rows back using the pitch found in the output metadata. The tests under
// CUDACPU_STANDIN use the cudacpu::testing hooks to pause streams, count calls and fail them.
constexpr int kWidth = 10;
constexpr int kHeight = 6;
// Two bytes per uint16_t sample and no row padding: 2 * 10 = 20 bytes per row.
constexpr uint64_t kInputPitch = 2 * kWidth;
// 20 bytes * 6 rows = 120 bytes, the size of each input block and of each buffer size the renderer
// reports.
constexpr uint64_t kFrameBytes = kInputPitch * kHeight;

// Hands out pitched blocks whose rows are padded by 12 bytes, from another allocator.
class PaddingAllocator final : public IMemoryAllocator {
public:
    // Every call except allocatePitched and destroy passes straight to inner, so plain and aligned
    // blocks are the inner allocator's.
    explicit PaddingAllocator(SharedPtr<IMemoryAllocator> inner)
        : m_inner(std::move(inner))
    {
    }
    // Does nothing: the wrapped allocator keeps ownership of its own resources.
    void destroy() override {}
    const QuorImageSdk::Types::UUID& getPlatformId() const override { return m_inner->getPlatformId(); }
    Result allocate(uint64_t size, SharedPtr<IMemoryBlock>& block) override { return m_inner->allocate(size, block); }
    Result allocateAligned(uint64_t size, uint64_t alignment, SharedPtr<IMemoryBlock>& block) override
    {
        return m_inner->allocateAligned(size, alignment, block);
    }
    // Delegates to the overload that also reports an offset, and drops that offset.
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch,
                           SharedPtr<IMemoryBlock>& block) override
    {
        uint64_t offset = 0;
        return allocatePitched(widthBytes, height, pitch, offset, block);
    }
    Result allocatePitched(uint64_t widthBytes, uint64_t height, uint64_t& pitch, uint64_t& offset,
                           SharedPtr<IMemoryBlock>& block) override
    {
        // The block comes from the inner allocator's plain allocate, sized for padded rows: for
        // widthBytes 20 and height 6 that is (20 + 12) * 6 = 192 bytes.
        const Result result = m_inner->allocate((widthBytes + kPadding) * height, block);
        if (result.isSuccess()) {
            // The reported pitch is the padded row plus reportedExtraPitch. With an extra of 2^32
            // it becomes 32 + 4294967296 = 4294967328, the pitch named in the refusal the pitch
            // test expects.
            pitch = widthBytes + kPadding + reportedExtraPitch;
            offset = 0;
            // Set only on success. The tests compare it with output blocks to show that an output
            // did not come from this allocator.
            lastBlock = block.get();
        }
        return result;
    }
    // Reports code 1 with the message "free" and does not reach the inner allocator.
    Result free() override { return Result(1, "free"); }
    Result clearCache() override { return Result::success(); }

    static constexpr uint64_t kPadding = 12;
    // Kept for identity comparison only. It does not own the block or keep it alive.
    const IMemoryBlock* lastBlock = nullptr;
    // Added to the pitch reported, not to the block: a pitch no renderer may use.
    uint64_t reportedExtraPitch = 0;

private:
    SharedPtr<IMemoryAllocator> m_inner;
};

// A frame of kWidth x kHeight samples of value, with one sample changed.
std::vector<uint16_t> flatFrame(uint16_t value, int x = 0, int y = 0, uint16_t changed = 0)
{
    // Row-major order, so sample (x, y) sits at index y * kWidth + x.
    std::vector<uint16_t> samples(kWidth * kHeight, value);
    // A changed value of 0 leaves the frame flat, so the default arguments give a uniform frame.
    if (changed != 0) {
        // For example, (5, 3) is index 3 * 10 + 5 = 35.
        samples[y * kWidth + x] = changed;
    }
    return samples;
}

// Everything one render call handed out. keepAlive begins with the input's buffer, and the
// renderer may add the objects it needs held until the device is done with them.
struct Rendered {
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<IInterfaceObject>> keepAlive;
};

class DenoiseRendererTest : public GpuQueueTest {
protected:
    void SetUp() override
    {
        GpuQueueTest::SetUp();
        // A skipped fixture has no usable device, so the padding allocator is never built.
        if (IsSkipped()) {
            return;
        }
        // Wraps the same device allocator that output and input blocks come from, so its blocks
        // differ from theirs only by padding and pitch.
        m_intermediate = std::make_unique<PaddingAllocator>(m_allocator);
    }

    // A configuration failure is only recorded by EXPECT_TRUE. The renderer is still returned, so
    // the test carries on with it.
    std::unique_ptr<DenoiseRendererCuda> makeRenderer(DenoiseTextures textures = DenoiseTextures::Gen1)
    {
        auto renderer = std::make_unique<DenoiseRendererCuda>();
        const Result configured = renderer->configure(descriptor(textures), parameters());
        EXPECT_TRUE(configured.isSuccess()) << configured.getMessage();
        return renderer;
    }

    static SharedPtr<IMetaElement> descriptor(DenoiseTextures textures)
    {
        return denoiseDescriptor(textures, "bayer/rggb/ushort", kWidth, kHeight);
    }
    static SharedPtr<IMetaElement> parameters()
    {
        return Common::makeDefaultParameters(Common::transformTraits(Common::TransformKind::Denoise));
    }

    // The frame's metadata: the capture set the image core reads and the row pitch.
    static SharedPtr<IMetaElement> frameCaptureSet()
    {
        // Reads the capture set from XML and sets the pitch as a uint64_t of 20 bytes, matching
        // the unpadded input rows.
        auto metadata = readMetadataXml(frame("0", "800", "5600", "0"));
        metadata->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), kInputPitch);
        return metadata;
    }

    SharedPtr<IAsyncSample> sample(const std::vector<uint16_t>& samples, int64_t position = 0)
    {
        // A fresh 120-byte device block for each sample, filled synchronously with cudaMemcpy
        // before the sample is made.
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, kFrameBytes);
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), samples.data(), kFrameBytes, cudaMemcpyHostToDevice));
        return makeSample(position, frameCaptureSet(), block);
    }

    // Renders samples on queue (the fixture's by default) and returns what the renderer handed out,
    // committed as an instance commits what it hands out.
    Rendered render(DenoiseRendererCuda& renderer, const std::vector<uint16_t>& samples,
                    ICommandQueueProvider* queue = nullptr)
    {
        return render(renderer, sample(samples), queue);
    }
    Rendered render(DenoiseRendererCuda& renderer, const SharedPtr<IAsyncSample>& input,
                    ICommandQueueProvider* queue = nullptr)
    {
        // A null queue means the fixture's own queue. The cross-queue test passes a second one.
        queue = queue ? queue : m_queue.get();
        Rendered rendered;
        // The input buffer goes into keepAlive first, so it lives as long as the Rendered value.
        rendered.keepAlive.push_back(input->getBuffer());
        // updateFrame receives the first-frame flag before renderSample runs. The flag is cleared
        // only after updateFrame returns, so a throw from updateFrame leaves the next frame still
        // marked first.
        renderer.updateFrame(input->getMetadata(), queue, m_firstFrame);
        m_firstFrame = false;
        renderer.renderSample(input, queue, *m_allocator, *m_intermediate, rendered.block, rendered.metadata,
                              rendered.keepAlive);
        // The frame is committed only after renderSample returns. A throw from renderSample skips
        // the commit.
        renderer.commitFrame();
        return rendered;
    }

    Failure renderFailure(DenoiseRendererCuda& renderer, const std::vector<uint16_t>& samples)
    {
        // thrownFailure turns whatever render throws into a comparable Failure. A render that
        // succeeds gives Failure{}, which the tests compare against.
        return thrownFailure([&] { render(renderer, samples); });
    }

    // The samples of a rendered frame, once the device is done.
    static std::vector<uint16_t> samplesOf(const Rendered& rendered)
    {
        // Synchronizes the whole device, so every queued kernel and copy, on any stream, has
        // finished before reading back.
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        // The output pitch can be wider than the 20-byte input rows. The 2D copy therefore reads
        // with that pitch and writes packed 20-byte rows.
        const auto pitch = rendered.metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
        std::vector<uint16_t> samples(kWidth * kHeight);
        EXPECT_CUDA_OK(cudaMemcpy2D(samples.data(), kInputPitch, rendered.block->data(), pitch, kInputPitch, kHeight,
                                    cudaMemcpyDeviceToHost));
        return samples;
    }

    // Flat frames of 1000 at their position through an Instance (made with the arguments that
    // follow the descriptor) around a renderer configured for the uncompressed picture of
    // textures, which the instance sizes its input from. A flat frame denoises to itself, against
    // whichever previous frame, so every push of it gives the same picture.
    template <class Instance, class... Arguments>
    TwoQueueCase flatFrames(DenoiseTextures textures, Arguments... arguments)
    {
        // Retagged as an uncompressed picture track so the instance sizes its input from it. Each
        // instance gets its own clone of the retagged descriptor.
        const SharedPtr<IMetaElement> uncompressed =
            descriptor(textures)->clone(QuorImageSdk::Metadata::metaTagUncompressedPictureTrackDescriptor());
        TwoQueueCase c;
        // The extra arguments are captured by value, so each instance made from the case gets the
        // same ones.
        c.makeInstance = [uncompressed, arguments...] {
            auto renderer = std::make_unique<DenoiseRendererCuda>();
            EXPECT_TRUE(renderer->configure(uncompressed, parameters()).isSuccess());
            return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(
                new Instance(std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(),
                             uncompressed->clone(nullptr), arguments...));
        };
        // The position varies but the picture never does, so any history gives the same output.
        c.makeInput = [this](int position) { return sample(flatFrame(1000), position); };
        // rowBytes and rows tell the sweeps how much of each output row to compare.
        c.rowBytes = kInputPitch;
        c.rows = kHeight;
        return c;
    }

    std::unique_ptr<PaddingAllocator> m_intermediate;
    // Shared by every render on the fixture. Tests that build a second renderer set it back to
    // true themselves.
    bool m_firstFrame = true;
};

TEST_F(DenoiseRendererTest, TheFirstFrameIsAnExactCopyInAnOutputBlock)
{
    // The pitch the output allocator gives a frame's rows.
    uint64_t outputPitch = 0;
    SharedPtr<IMemoryBlock> probe;
    // Probes the output allocator for the pitch it gives 20-byte rows, which the expected metadata
    // must carry.
    ASSERT_TRUE(m_allocator->allocatePitched(kInputPitch, kHeight, outputPitch, probe).isSuccess());
    DenoiseCoreOverride cores;
    for (const auto textures : {DenoiseTextures::Gen1, DenoiseTextures::Gen2}) {
        auto renderer = makeRenderer(textures);
        EXPECT_EQ(renderer->getInputAccessPolicy(), 1);
        // The intermediate and output buffers are each one packed frame of 120 bytes. No extra
        // buffer is needed.
        EXPECT_EQ(renderer->getIntermediateBufferSize(), kFrameBytes);
        EXPECT_EQ(renderer->getOutputBufferSize(), kFrameBytes);
        EXPECT_EQ(renderer->getExtraBufferSize(), 0u);

        // A 700 frame with a 65535 sample at (3, 2). An exact copy keeps that extreme value.
        const std::vector<uint16_t> input = flatFrame(700, 3, 2, 65535);
        const Rendered first = render(*renderer, input);
        // The first frame lands in an output block, not in one from the intermediate allocator.
        EXPECT_NE(first.block.get(), m_intermediate->lastBlock);
        EXPECT_EQ(samplesOf(first), input);
        // The output metadata is the frame's with the block's pitch.
        auto expected = frameCaptureSet();
        expected->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), static_cast<uint32_t>(outputPitch));
        // Hashes compare the whole metadata: the input's capture set with only the pitch replaced
        // by the output block's.
        EXPECT_EQ(QuorImageSdk::Metadata::computeMetaElementHash(*first.metadata),
                  QuorImageSdk::Metadata::computeMetaElementHash(*expected));
        // Each pass makes a new renderer, so the next pass must also start with a first frame.
        m_firstFrame = true;
    }
}

TEST_F(DenoiseRendererTest, EachFrameIsDenoisedAgainstThePreviousOutputUntilAReset)
{
    auto renderer = makeRenderer();
    // The first frame is copied and becomes the previous output.
    render(*renderer, flatFrame(1000));
    // Within the noise limit a sample moves half-way to the previous output: 1003 against 1000.
    const Rendered second = render(*renderer, flatFrame(1000, 5, 3, 1003));
    EXPECT_NE(second.block.get(), m_intermediate->lastBlock);
    // (1000 + 1003) / 2 = 1001.5, and the expected picture has 1002 at (5, 3).
    EXPECT_EQ(samplesOf(second), flatFrame(1000, 5, 3, 1002));
    // The previous frame is the output (1002), not the input (1003).
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000, 5, 3, 1006))), flatFrame(1000, 5, 3, 1004));

    // After a reset the next frame is treated as a first frame again.
    renderer->resetTemporalState();
    // So 1006 passes unchanged, with no blend against the old 1004.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000, 5, 3, 1006))), flatFrame(1000, 5, 3, 1006));
    // The next flat 1000 frame is blended against that 1006: halfway is 1003.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000))), flatFrame(1000, 5, 3, 1003));
}

TEST_F(DenoiseRendererTest, AnOutputHandedOutIsNeverWrittenAgain)
{
    auto renderer = makeRenderer();
    const std::vector<uint16_t> firstInput = flatFrame(1000, 5, 3, 1100);
    // The 1100 sample is kept only if later renders never write into this block.
    const Rendered first = render(*renderer, firstInput);
    const Rendered second = render(*renderer, flatFrame(1000, 5, 3, 1003));
    const Rendered third = render(*renderer, flatFrame(1000, 5, 3, 1006));
    // Read after two more renders: the first block still holds the first input exactly.
    EXPECT_EQ(samplesOf(first), firstInput);
    // The third output carries 1006 blended in, so it differs from the first input.
    EXPECT_NE(samplesOf(third), firstInput);
}

TEST_F(DenoiseRendererTest, Sarn2TablesAreFetchedOnlyWhenTheCoreChanges)
{
    // The override counts how often the renderer reads the core's tables.
    DenoiseCoreOverride cores;
    auto renderer = makeRenderer(DenoiseTextures::Gen2);
    const Rendered first = render(*renderer, flatFrame(1000));
    // One read for the first frame's configuration.
    EXPECT_EQ(cores.core().reads, 1);
    // A still frame passes unchanged: the blend of equal samples.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000))), flatFrame(1000));
    renderer->resetTemporalState();
    // A reset clears the temporal state but not the tables.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000))), flatFrame(1000));
    // Still 1: neither a second frame nor a reset fetches the tables again.
    EXPECT_EQ(cores.core().reads, 1);
}

TEST_F(DenoiseRendererTest, Sarn2FramesWithMotionAndTextureTakeEveryBranchOfTheKernel)
{
    DenoiseCoreOverride cores;
    constexpr int kSceneWidth = 24;
    constexpr int kSceneHeight = 16;
    const SharedPtr<IMetaElement> picture =
        denoiseDescriptor(DenoiseTextures::Gen2, "bayer/rggb/ushort", kSceneWidth, kSceneHeight);
    // A noise table growing with the square root of the signal (the test clips have none).
    camera_image_core::SarnDatasetRecord noiseRecord;
    // 8192 entries of sqrt(i / 3 + 4). For example, entry 1000 is sqrt(337.3), about 18.4.
    for (int i = 0; i < 8192; ++i) {
        noiseRecord.fullNoiseLut.push_back(std::sqrt(i / 3.0 + 4.0));
    }
    // Applied through the override to the settings the core hands out, so the renderer sees the
    // same noise table.
    const auto withNoiseTable = [&](camera_image_core::Sarn2& settings) {
        settings = Sarn2WithNoiseTable(settings, &noiseRecord);
    };
    auto renderer = std::make_unique<DenoiseRendererCuda>();
    ASSERT_TRUE(renderer->configure(picture, parameters()).isSuccess());
    cores.core().adjust = withNoiseTable;
    // Rows of 24 samples, packed: a pitch of 48 bytes.
    const auto frameMetadata = [] {
        auto metadata = readMetadataXml(frame("0", "800", "5600", "0"));
        metadata->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), uint64_t{2 * kSceneWidth});
        return metadata;
    };

    // The parameters and tables the image core gives a configuration of its own for the frame.
    Common::Denoise::DenoiseConfig config(picture->clone(nullptr), parameters(), true);
    // Set again before updateFrameLuts, so this configuration's settings carry the noise table
    // too.
    cores.core().adjust = withNoiseTable;
    HostLutReader reader;
    Common::LutStore<float> noiseLut;
    Common::LutStore<int32_t> weights;
    noiseLut.setUp(std::make_shared<HostLutDevice>());
    weights.setUp(std::make_shared<HostLutDevice>());
    config.setSarn2NoiseLutStore(&noiseLut);
    config.setSarn2WeightStore(&weights);
    // Writes the noise LUT and weight table into the host stores through the reader's allocator.
    config.updateFrameLuts(*frameMetadata(), reader.allocator());
    const Common::Denoise::Sarn2KernelParams params = *config.getSarn2Params();
    const std::vector<float> lut = reader.contents(noiseLut);
    const std::vector<int32_t> weightTable = reader.contents(weights);
    // Checks that the noise table reached the LUT. A table without it would leave low values here.
    ASSERT_GT(lut[1000], 10.0f);

    // The previous frame: smooth on the left two thirds, a strong texture on the right third.
    // The next frame: the left third still with noise, the rest moved up by 600, one site whose
    // previous sample is 0.
    using SarnReference::Frame;
    Frame previous(kSceneWidth, kSceneHeight, kSceneWidth);
    Frame input(kSceneWidth, kSceneHeight, kSceneWidth);
    std::mt19937 random(17);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < kSceneHeight; ++y) {
        for (int x = 0; x < kSceneWidth; ++x) {
            // 3 * x / 24 gives third 0 for x 0-7, third 1 for x 8-15, and third 2 for x 16-23.
            const int third = 3 * x / kSceneWidth;
            // In the right third, 2x2 cells alternate with +3000. For example, (20, 4) has (10 +
            // 2) % 2 = 0, so it is textured.
            const int textured = third == 2 && ((x / 2 + y / 2) % 2 == 0) ? 3000 : 0;
            // A gentle ramp. At (20, 4): 1000 + 200 + 20 + 3000 = 4220.
            const int value = 1000 + 10 * x + 5 * y + textured;
            previous.at(x, y) = static_cast<uint16_t>(value);
            // The left third changes by noise of -3 to 3 and the rest jumps by 600, so both
            // blending and motion appear.
            input.at(x, y) = static_cast<uint16_t>(value + (third == 0 ? noise(random) : 600));
        }
    }
    // A previous sample of 0 at one site covers the zero edge case in the reference and the
    // kernel.
    previous.at(12, 9) = 0;
    std::vector<SarnReference::Sarn2Branch> branches;
    // The host reference computes the expected frame and records which branch each site took.
    const Frame expected =
        sarn2Reference(input, previous, SarnReference::kLayouts[2], params, lut, weightTable, &branches);
    // Each of the three branches must occur at least once, or the frames would not exercise the
    // whole kernel.
    for (const auto branch : {SarnReference::Sarn2Branch::Unchanged, SarnReference::Sarn2Branch::TemporalBlend,
                              SarnReference::Sarn2Branch::SpatialAverage}) {
        EXPECT_GT(std::count(branches.begin(), branches.end(), branch), 0) << "branch " << static_cast<int>(branch);
    }

    const auto push = [&](const Frame& samples) {
        // The frame is larger than the fixture's, so the steps of render are repeated here with 2
        // bytes per sample.
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, samples.samples.size() * 2);
        EXPECT_CUDA_OK(
            cudaMemcpy(block->data(), samples.samples.data(), samples.samples.size() * 2, cudaMemcpyHostToDevice));
        const SharedPtr<IAsyncSample> sampled = makeSample(0, frameMetadata(), block);
        Rendered rendered;
        rendered.keepAlive.push_back(block);
        renderer->updateFrame(sampled->getMetadata(), m_queue.get(), m_firstFrame);
        m_firstFrame = false;
        renderer->renderSample(sampled, m_queue.get(), *m_allocator, *m_intermediate, rendered.block, rendered.metadata,
                               rendered.keepAlive);
        renderer->commitFrame();
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        const auto pitch = rendered.metadata->getRequiredPropertyAs<uint64_t>(QuorImageSdk::Metadata::metaKeyPitch());
        Frame output(kSceneWidth, kSceneHeight, kSceneWidth);
        EXPECT_CUDA_OK(cudaMemcpy2D(output.samples.data(), 2 * kSceneWidth, rendered.block->data(), pitch,
                                    2 * kSceneWidth, kSceneHeight, cudaMemcpyDeviceToHost));
        return output.samples;
    };
    // The first push is a first frame and comes back unchanged.
    EXPECT_EQ(push(previous), previous.samples);
    // The second push is denoised against the first and must match the reference sample for
    // sample.
    EXPECT_EQ(push(input), expected.samples);
}

TEST_F(DenoiseRendererTest, ADenoiserChangeRightAfterAFirstFrameReachesTheNextFrame)
{
    DenoiseCoreOverride cores;
    auto renderer = makeRenderer(DenoiseTextures::Gen2);
    render(*renderer, flatFrame(1000));
    // Changing a core parameter after the first frame must make the renderer fetch the tables
    // again.
    ASSERT_EQ(cores.core().setParam(1201, 4), 0);
    // Failure{} means the render threw nothing.
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)), Failure{});
    // One more read than the first frame's, and another for the next change.
    EXPECT_EQ(cores.core().reads, 2);
    ASSERT_EQ(cores.core().setParam(1201, 5), 0);
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)), Failure{});
    EXPECT_EQ(cores.core().reads, 3);
}

#if defined(CUDACPU_STANDIN)
TEST_F(DenoiseRendererTest, AFrameOnAnotherQueueWaitsForThePreviousCopyAndTheTables)
{
    DenoiseCoreOverride cores;
    // Each pass at its own level, so that a block one recycles from another does not hold this
    // pass's previous frame.
    const struct {
        DenoiseTextures textures;
        uint16_t level;
    } passes[] = {{DenoiseTextures::Gen1, 1000}, {DenoiseTextures::Gen2, 2000}};
    for (const auto& pass : passes) {
        const std::vector<uint16_t> firstFrame = flatFrame(pass.level);
        const std::vector<uint16_t> secondFrame = flatFrame(pass.level, 5, 3, pass.level + 3);
        auto renderer = makeRenderer(pass.textures);
        // Each pass builds a new renderer, so its first frame must be flagged as first again.
        m_firstFrame = true;
        const SharedPtr<ICommandQueueProvider> other = makeQueue();
        // Inputs made beforehand: a copy on the legacy default stream would wait for the paused one.
        const SharedPtr<IAsyncSample> firstInput = sample(firstFrame);
        const SharedPtr<IAsyncSample> secondInput = sample(secondFrame);
        // With the fixture's queue paused, the first frame's copy cannot finish until it resumes.
        cudacpu::testing::pauseStream(asCudaStream(m_queue));
        const Rendered first = render(*renderer, firstInput);
        // The second frame runs on another queue and must wait for the first frame's output and
        // tables.
        const Rendered second = render(*renderer, secondInput, other.get());
        // The other stream must still be held back after settling, which shows it waits on the
        // paused queue.
        EXPECT_TRUE(TestSupport::heldBackOnceSettled(asCudaStream(other)));
        // Resumes the paused queue. The other stream can then finish, and it is synchronized
        // before reading.
        cudacpu::testing::resumeStream(asCudaStream(m_queue));
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(other)));
        const std::vector<uint16_t> twoQueues = samplesOf(second);

        // The same two frames on one queue.
        auto oneQueue = makeRenderer(pass.textures);
        m_firstFrame = true;
        render(*oneQueue, firstFrame);
        EXPECT_EQ(twoQueues, samplesOf(render(*oneQueue, secondFrame)));
        if (pass.textures == DenoiseTextures::Gen1) {
            // First generation: 1003 against 1000 gives 1002, as in the temporal test.
            EXPECT_EQ(twoQueues, flatFrame(1000, 5, 3, 1002)) << "the first-generation blend";
        }
    }
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using DenoisePushFailureSweep = DenoiseRendererTest;

TEST_F(DenoisePushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    // Through the stream instance, on flat frames: each frame denoised against a previous frame
    // equal to it, whichever frame that was.
    DenoiseCoreOverride cores;
    // Flat frames through a stream instance on Gen2, so any order of history gives the same
    // picture.
    PushSweepCase c = pushSweepCaseOf(flatFrames<Common::StreamTransformInstance>(DenoiseTextures::Gen2, 100, 9));
    // Before the sweep, each queue is primed with the precharge frames the instance asks for at
    // start 0. Those pushes give no output.
    c.prime = [&](QuorImageSdk::Transform::ITransformInstance& instance, ICommandQueueProvider* queue,
                  IMemoryAllocator& allocator) {
        SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator> precharge;
        EXPECT_TRUE(instance.getReferencedSamples(0, 0, precharge).isSuccess());
        for (int64_t position = 0; precharge->next(position);) {
            SharedPtr<IAsyncSample> none;
            EXPECT_TRUE(
                instance.push(sample(flatFrame(1000), position), queue, allocator, allocator, none).isSuccess());
        }
    };
    // The sweep fails each runtime call of a push in turn and checks that the queues stay ordered.
    sweepPushFailures(c, *m_allocator);
}

TEST_F(DenoisePushFailureSweep, EveryFailedRuntimeCallOfAPrechargeLeavesTheStreamAsItWas)
{
    // A new stream of frames that differ by position in one sample: the precharge pushes 4, 3, 2
    // and 1, then the frames of 0 and 1, whose pictures carry what every frame before them left in
    // the temporal state. A launch is refused for its resources, any other call for memory.
    DenoiseCoreOverride cores;
    // The first four positions are the precharge and give no output. The last two give pictures
    // that depend on everything before them.
    constexpr int64_t kPositions[] = {4, 3, 2, 1, 0, 1};
    constexpr size_t kPrecharges = 4;
    const auto input = [&](int64_t position) {
        // The sample at (5, 3) is 1000 + 12 * position: 1048 at position 4 down to 1000 at 0, and
        // 1012 at 1.
        return sample(flatFrame(1000, 5, 3, static_cast<uint16_t>(1000 + 12 * position)), position);
    };
    for (const auto textures : {DenoiseTextures::Gen1, DenoiseTextures::Gen2}) {
        SCOPED_TRACE(textures == DenoiseTextures::Gen1 ? "first generation" : "second generation");
        const TwoQueueCase stream = flatFrames<Common::StreamTransformInstance>(textures, 100, 9);
        const auto pushed = [&](QuorImageSdk::Transform::ITransformInstance& instance,
                                const SharedPtr<IAsyncSample>& frame, SharedPtr<IAsyncSample>& output) {
            return instance.push(frame, m_queue.get(), *m_allocator, *m_allocator, output);
        };
        // A new stream with the positions before `index` pushed.
        const auto streamBefore = [&](size_t index) {
            const SharedPtr<QuorImageSdk::Transform::ITransformInstance> instance = stream.makeInstance();
            for (size_t i = 0; i < index; ++i) {
                SharedPtr<IAsyncSample> none;
                EXPECT_TRUE(pushed(*instance, input(kPositions[i]), none).isSuccess());
            }
            return instance;
        };
        // Pushes the positions from `index` on; the pictures of the frames after the precharge.
        const auto picturesFrom = [&](QuorImageSdk::Transform::ITransformInstance& instance, size_t index) {
            std::vector<std::vector<uint8_t>> pictures;
            for (size_t i = index; i < std::size(kPositions); ++i) {
                SharedPtr<IAsyncSample> output;
                const Result result = pushed(instance, input(kPositions[i]), output);
                EXPECT_TRUE(result.isSuccess()) << "position " << kPositions[i] << ": " << result.getMessage();
                // Only pushes at or after index 4 hand out a frame.
                EXPECT_EQ(static_cast<bool>(output), i >= kPrecharges) << "position " << kPositions[i];
                if (i >= kPrecharges) {
                    pictures.push_back(renderedRows(output, stream.rowBytes, stream.rows));
                }
            }
            return pictures;
        };
        // The pictures of an unfailed run, against which every failing run is compared.
        const std::vector<std::vector<uint8_t>> expected = picturesFrom(*streamBefore(0), 0);
        // If the two pictures were equal, a lost or doubled history could go unnoticed.
        ASSERT_NE(expected[0], expected[1]) << "frames that show their history";

        for (size_t failing = 0; failing < kPrecharges; ++failing) {
            // The frame is made before the calls are counted or failed: only the push's count.
            const auto calls = [&] {
                const auto instance = streamBefore(failing);
                const SharedPtr<IAsyncSample> frame = input(kPositions[failing]);
                cudacpu::testing::startCountingCalls();
                SharedPtr<IAsyncSample> none;
                EXPECT_TRUE(pushed(*instance, frame, none).isSuccess());
                const std::map<std::string, std::uint64_t> counted = cudacpu::testing::callCounts();
                cudacpu::testing::reset();
                return counted;
            }();
            for (const auto& [function, count] : calls) {
                // Each occurrence of each counted function is failed in its own run on a new
                // stream.
                for (std::uint64_t occurrence = 1; occurrence <= count; ++occurrence) {
                    SCOPED_TRACE(function + " call " + std::to_string(occurrence) + " of " + std::to_string(count) +
                                 " in the push of position " + std::to_string(kPositions[failing]));
                    const auto instance = streamBefore(failing);
                    const SharedPtr<IAsyncSample> frame = input(kPositions[failing]);
                    // A kernel launch is refused for lack of resources, and any other call for
                    // lack of memory.
                    const cudaError_t refusal =
                        function == "cudaLaunchKernel" ? cudaErrorLaunchOutOfResources : cudaErrorMemoryAllocation;
                    cudacpu::testing::failCall(function, occurrence, refusal);
                    SharedPtr<IAsyncSample> none;
                    const bool rendered = pushed(*instance, frame, none).isSuccess();
                    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "the push left an error on its thread";
                    // A successful push moves on to the next position, and a failed one is
                    // retried. Either way the pictures must match the clean run, so a failure
                    // leaves the temporal state as it was.
                    EXPECT_EQ(picturesFrom(*instance, rendered ? failing + 1 : failing), expected);
                    cudacpu::testing::reset();
                }
            }
        }
    }
}

TEST_F(DenoiseRendererTest, RuntimeFailuresNameTheirStepAndLeaveTheNextFrameWorking)
{
    auto renderer = makeRenderer();
    // Each failNextCall fails only the next call of that function, and the expected failure names
    // the step and its error.
    cudacpu::testing::failNextCall("cudaEventCreateWithFlags", cudaErrorMemoryAllocation);
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)),
              (Failure{1, "Denoise: error creating Cuda event: cudaErrorMemoryAllocation"}));
    cudacpu::testing::failNextCall("cudaMemcpy2DAsync", cudaErrorInvalidValue);
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)),
              (Failure{11, "Denoise: cuda copy error: cudaErrorInvalidValue"}));
    cudacpu::testing::failNextCall("cudaEventRecord", cudaErrorInvalidValue);
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)),
              (Failure{1, "Denoise: cuda error recording event: cudaErrorInvalidValue"}));
    // After three failures, a flat frame still renders and comes out flat.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000))), flatFrame(1000));

    // A failed wait on the event, on a frame with one changed sample.
    cudacpu::testing::failNextCall("cudaStreamWaitEvent", cudaErrorInvalidValue);
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000, 5, 3, 1003)),
              (Failure{1, "Denoise: cuda error waiting on event: cudaErrorInvalidValue"}));
    // Retrying that frame gives 1002, a blend against the 1000 frame before it, so the failure
    // left the state unchanged.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000, 5, 3, 1003))), flatFrame(1000, 5, 3, 1002));
}

using DenoiseTeardownFailureSweep = DenoiseRendererTest;

TEST_F(DenoiseTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    // The renderer's event, previous frame and noise tables, through an intra instance.
    expectEveryTeardownFailureToBeConsumed(flatFrames<Common::IntraTransformInstance>(DenoiseTextures::Gen1, 9),
                                           *m_allocator);
}
#endif

TEST_F(DenoiseRendererTest, PitchesBeyond32BitsAreRefusedBeforeAnythingIsEnqueued)
{
    // The kernels take pitches in samples as 32-bit integers.
    constexpr uint64_t kWide = uint64_t{1} << 32;
    auto renderer = makeRenderer(DenoiseTextures::Gen2);
    const auto wideInput = [&] {
        SharedPtr<IAsyncSample> input = sample(flatFrame(1000));
        // Only the input's metadata pitch is set. The block stays 120 bytes.
        input->getMetadata()->setPropertyAs(QuorImageSdk::Metadata::metaKeyPitch(), kWide);
        return input;
    };
    EXPECT_EQ(thrownFailure([&] { render(*renderer, wideInput()); }),
              (Failure{7, "Denoise: input pitch 4294967296 does not fit 32 bits."}));
    // The intermediate allocator now reports 20 + 12 + 4294967296 = 4294967328, which the renderer
    // must refuse.
    m_intermediate->reportedExtraPitch = kWide;
    EXPECT_EQ(renderFailure(*renderer, flatFrame(1000)),
              (Failure{7, "Denoise: output pitch 4294967328 does not fit 32 bits."}));
    // Restores the normal pitch, so the first frame can now render and be copied unchanged.
    m_intermediate->reportedExtraPitch = 0;
    const std::vector<uint16_t> first = flatFrame(1000);
    EXPECT_EQ(samplesOf(render(*renderer, first)), first);

    // A later frame: nothing launched, and the temporal state is the first frame's.
    EXPECT_EQ(thrownFailure([&] { render(*renderer, wideInput()); }),
              (Failure{7, "Denoise: input pitch 4294967296 does not fit 32 bits."}));
    // A padding allocator with the wide pitch, passed where render passes the output allocator.
    PaddingAllocator wideOutput(m_allocator);
    wideOutput.reportedExtraPitch = kWide;
    Rendered refused;
    EXPECT_EQ(thrownFailure([&] {
                  renderer->renderSample(sample(flatFrame(1000)), m_queue.get(), wideOutput, *m_intermediate,
                                         refused.block, refused.metadata, refused.keepAlive);
              }),
              (Failure{7, "Denoise: output pitch 4294967328 does not fit 32 bits."}));
    // The next flat frame still equals the first: neither refusal wrote into the temporal state.
    EXPECT_EQ(samplesOf(render(*renderer, flatFrame(1000))), first);
}

TEST_F(DenoiseRendererTest, OnlyACudaQueueIsAccepted)
{
    auto renderer = makeRenderer();
    // A queue provider that is not a CUDA one. updateFrame and renderSample refuse it with the
    // same failure.
    ForeignQueue foreign;
    const Failure expected{5, "Denoise: Invalid processingQueueProvider type."};
    EXPECT_EQ(thrownFailure([&] { renderer->updateFrame(frameCaptureSet(), &foreign, true); }), expected);
    // A real frame first, so that renderSample is reached with state in place.
    render(*renderer, flatFrame(1000));
    Rendered rendered;
    EXPECT_EQ(thrownFailure([&] {
                  renderer->renderSample(sample(flatFrame(1000)), &foreign, *m_allocator, *m_allocator, rendered.block,
                                         rendered.metadata, rendered.keepAlive);
              }),
              expected);
}

TEST_F(DenoiseRendererTest, TheStreamInstanceResetsTheStateAtEveryNewStart)
{
    // An uncompressed picture: the instance sizes its input from the descriptor.
    const auto uncompressed =
        descriptor(DenoiseTextures::Gen1)->clone(QuorImageSdk::Metadata::metaTagUncompressedPictureTrackDescriptor());
    auto renderer = std::make_unique<DenoiseRendererCuda>();
    ASSERT_TRUE(renderer->configure(uncompressed, parameters()).isSuccess());
    // Each instance start asks the renderer for a reset, so earlier frames must not reach a new
    // start.
    Common::StreamTransformInstance instance(std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(),
                                             uncompressed->clone(nullptr), 100, 9);
    // Pushes the precharge positions the instance asks for at start and direction as flat frames
    // of level. None of them give output. Then pushes the frame at start with one changed sample.
    const auto pushFrames = [&](int64_t start, int32_t direction, uint16_t level) {
        SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator> precharge;
        EXPECT_TRUE(instance.getReferencedSamples(start, direction, precharge).isSuccess());
        // The iterator may be null, which is treated as having no precharge.
        for (int64_t position = 0; precharge && precharge->next(position);) {
            SharedPtr<IAsyncSample> none;
            EXPECT_TRUE(
                instance.push(sample(flatFrame(level), position), m_queue.get(), *m_allocator, *m_allocator, none)
                    .isSuccess());
            EXPECT_FALSE(none);
        }
        SharedPtr<IAsyncSample> output;
        const Result pushed = instance.push(sample(flatFrame(level, 5, 3, level + 3), start), m_queue.get(),
                                            *m_allocator, *m_allocator, output);
        EXPECT_TRUE(pushed.isSuccess()) << pushed.getMessage();
        return output;
    };
    const auto samplesOfOutput = [](const SharedPtr<IAsyncSample>& output) {
        Rendered rendered{output->getBuffer(), output->getMetadata(), {}};
        return samplesOf(rendered);
    };
    // 1003 against a flat 1000 history gives 1002.
    EXPECT_EQ(samplesOfOutput(pushFrames(0, 0, 1000)), flatFrame(1000, 5, 3, 1002));
    // A new start at 50 with level 3000. The history is the 3000 precharge only, so 3003 gives
    // 3002, not a blend with the old 1000 frames.
    EXPECT_EQ(samplesOfOutput(pushFrames(50, 1, 3000)), flatFrame(3000, 5, 3, 3002));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::Denoise
