// The LuMa3d renderer and its kernels: every combination of stages against a reference of the
// per-pixel pipeline, the reads at the ends of the tables, and what the renderer hands on.
#include "QuorImageSdkTransforms/Cuda/LuMa3d/LuMa3dRendererCuda.h"

#include "CudaPlatformTestSupport.h"
#include "LuMa3dTestParameters.h"
#include "PushFailureSweep.h"
#include "QuorImageSdk/tests/ThrownResult.h"
#include "TeardownFailures.h"
#include "TransformTestDoubles.h"
#include "TwoQueueUpload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::LuMa3d {
namespace {

using namespace TestSupport;
using Rgb = std::array<float, 3>;

// What the test gives the renderer: the tables as the parameters hold them.
struct Pipeline {
    // One table per channel, red first. An empty table leaves the whole one-dimensional stage out
    // of both the parameters and the reference.
    std::vector<float> lut[3];
    std::vector<float> matrix;
    uint32_t meshPoints = 0;
    std::vector<uint16_t> cube;
    // The defaults are the float limits, so unless a test sets them the clamps change no finite
    // value.
    float clampMin = -3.4028235e38f;
    float clampMax = 3.4028235e38f;
    // Only the reference reads inputRange; the renderer takes its range from the curve passed to
    // render.
    float inputRange = 65535.0f;

    SharedPtr<IMetaElement> parameters() const
    {
        auto element = luMa3dParameters();
        // Each stage is added only when its data is present, but the clamps are always written.
        if (!lut[0].empty()) {
            addLut1d(*element, lut[0], lut[1], lut[2]);
        }
        if (!matrix.empty()) {
            addMatrix(*element, matrix);
        }
        if (!cube.empty()) {
            addLut3d(*element, meshPoints, cube);
        }
        element->setPropertyAs(Common::luMa3dKeyClampMin(), clampMin);
        element->setPropertyAs(Common::luMa3dKeyClampMax(), clampMax);
        return element;
    }
};

// The 1D LUT read: position value x 65535 bounded to [0, range] (range at most the last index),
// linear between the two entries around it.
float referenceLut1d(const std::vector<float>& lut, float inputRange, float value)
{
    // The range is capped at the last index, so i1 never reads past the table. For example, a
    // 65536-entry table keeps range 65535 even for a Telu4 range of 75365.25.
    const float range = std::min(inputRange, static_cast<float>(lut.size() - 1));
    const float t = std::max(0.0f, std::min(range, value * 65535.0f));
    const auto i0 = static_cast<size_t>(std::floor(t));
    const auto i1 = static_cast<size_t>(std::ceil(t));
    const float f = t - static_cast<float>(i0);
    // This computes lut[i0] + f x (lut[i1] - lut[i0]) as two fused steps in this order, since
    // results are compared for exact equality. At t = 2.25, i0 = 2, i1 = 3 and f = 0.25. At an
    // integral t, i0 equals i1 and the entry comes back unchanged.
    return std::fmaf(f, lut[i1], std::fmaf(-f, lut[i0], lut[i0]));
}

// Texel (r, g, b) of the cube as floats, each index clamped to the last point.
Rgb referenceTexel(const Pipeline& p, uint32_t r, uint32_t g, uint32_t b)
{
    const uint32_t last = p.meshPoints - 1;
    // Texels are laid out with red outermost and blue innermost, three 16-bit values each. The
    // clamp lets a step past the last point reuse the last texel, as happens at a channel of
    // exactly 1.
    const size_t t =
        (static_cast<size_t>(std::min(r, last)) * p.meshPoints + std::min(g, last)) * p.meshPoints + std::min(b, last);
    return {p.cube[3 * t] / 65535.0f, p.cube[3 * t + 1] / 65535.0f, p.cube[3 * t + 2] / 65535.0f};
}

// Tetrahedral interpolation: V0 at the cell's corner, V1 a step along the largest fraction, V2
// a step further along the second largest, V3 at the opposite corner.
Rgb referenceLut3d(const Pipeline& p, Rgb c)
{
    const float s = static_cast<float>(p.meshPoints - 1);
    uint32_t i[3];
    float f[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = std::max(0.0f, std::min(1.0f, c[k]));
        i[k] = static_cast<uint32_t>(std::floor(s * c[k])) & 0xFFFFu;
        // With s = 4 and c = 0.3, s x c = 1.2 gives i = 1 and f of about 0.2.
        f[k] = std::fmaf(s, c[k], -static_cast<float>(i[k]));
    }
    const float fr = f[0];
    const float fg = f[1];
    const float fb = f[2];
    uint32_t step1[3] = {0, 0, 0};
    // Ties go to green before red or blue, and to blue before red. Red is chosen only when its
    // fraction is strictly the largest, and (0.3, 0.3, 0.3) steps along green.
    if (fr > fg && fr > fb) {
        step1[0] = 1;
    } else if (fg >= fr && fg >= fb) {
        step1[1] = 1;
    } else {
        step1[2] = 1;
    }
    // red2 and green2 can't both be false, because that would need fr <= fg and fr > fg at once.
    // So step2 always moves along exactly two axes. For fractions (0.2, 0.5, 0.1), step1 is green
    // and step2 is red and green.
    const bool red2 = fr > fg || !(fb > fr || fb > fg);
    const bool green2 = fg > fb || fr <= fg;
    const uint32_t step2[3] = {red2 ? 1u : 0u, green2 ? 1u : 0u, red2 && green2 ? 0u : 1u};
    std::array<float, 3> sorted = {fr, fg, fb};
    std::sort(sorted.begin(), sorted.end());
    const float fmin = sorted[0];
    const float fmid = sorted[1];
    const float fmax = sorted[2];
    const Rgb v0 = referenceTexel(p, i[0], i[1], i[2]);
    const Rgb v1 = referenceTexel(p, i[0] + step1[0], i[1] + step1[1], i[2] + step1[2]);
    const Rgb v2 = referenceTexel(p, i[0] + step2[0], i[1] + step2[1], i[2] + step2[2]);
    const Rgb v3 = referenceTexel(p, i[0] + 1, i[1] + 1, i[2] + 1);
    Rgb out;
    for (int k = 0; k < 3; ++k) {
        // The weights fmin, fmid - fmin, fmax - fmid and 1 - fmax sum to 1. For (0.2, 0.5, 0.1)
        // they are 0.1, 0.1, 0.3 and 0.5 on V3, V2, V1 and V0.
        float acc = fmin * v3[k];
        acc = std::fmaf(fmid - fmin, v2[k], acc);
        acc = std::fmaf(fmax - fmid, v1[k], acc);
        out[k] = std::fmaf(1.0f - fmax, v0[k], acc);
    }
    return out;
}

Rgb referencePixel(const Pipeline& p, Rgb c)
{
    // The pipeline order is clamp, one-dimensional tables, matrix, cube, then clamp again. Only
    // stages that are present run, and the clamps run either way.
    for (float& v : c) {
        v = std::max(p.clampMin, std::min(p.clampMax, v));
    }
    if (!p.lut[0].empty()) {
        for (int k = 0; k < 3; ++k) {
            c[k] = referenceLut1d(p.lut[k], p.inputRange, c[k]);
        }
    }
    if (!p.matrix.empty()) {
        const std::vector<float>& m = p.matrix;
        // The matrix is row-major and multiplies the colour as a column, each row folded from blue
        // upwards in fused steps.
        c = {std::fmaf(m[0], c[0], std::fmaf(m[1], c[1], m[2] * c[2])),
             std::fmaf(m[3], c[0], std::fmaf(m[4], c[1], m[5] * c[2])),
             std::fmaf(m[6], c[0], std::fmaf(m[7], c[1], m[8] * c[2]))};
    }
    if (!p.cube.empty()) {
        c = referenceLut3d(p, c);
    }
    for (float& v : c) {
        v = std::max(p.clampMin, std::min(p.clampMax, v));
    }
    return c;
}

std::vector<float> randomTable(size_t size, std::mt19937& random)
{
    // Values beyond [0, 1] let the tables feed the matrix, cube and clamps with out-of-range
    // colours.
    std::uniform_real_distribution<float> values(-0.25f, 1.25f);
    std::vector<float> table(size);
    for (float& v : table) {
        v = values(random);
    }
    return table;
}

// The cube of n points whose texel (r, g, b) is (r, g, b) / (n - 1): exact for n - 1 dividing 65535.
std::vector<uint16_t> identityCube(uint32_t n)
{
    std::vector<uint16_t> cube;
    for (uint32_t r = 0; r < n; ++r) {
        for (uint32_t g = 0; g < n; ++g) {
            for (uint32_t b = 0; b < n; ++b) {
                for (uint32_t v : {r, g, b}) {
                    // The division comes first, so n = 4 gives steps of 21845 and ends exactly at
                    // 65535, while n = 3 gives 0, 32767 and 65534.
                    cube.push_back(static_cast<uint16_t>(65535 / (n - 1) * v));
                }
            }
        }
    }
    return cube;
}

class LuMa3dRendererTest : public InstanceTest {
protected:
    // Runs one frame of width x height pixels (rows of pitch bytes) through a renderer configured
    // with the pipeline, and returns the frame's floats afterwards.
    std::vector<float> render(const Pipeline& pipeline, const char* format, uint32_t width, uint32_t height,
                              uint32_t pitch, const std::vector<float>& frame, const char* curve = "Telu3")
    {
        // A new renderer for each call, so no tables staged by one call can serve another.
        LuMa3dRendererCuda renderer;
        EXPECT_TRUE(
            renderer.configure(luMa3dDescriptor(format, width, height, curve), pipeline.parameters()).isSuccess());
        SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, frame.size() * sizeof(float));
        EXPECT_CUDA_OK(cudaMemcpy(block->data(), frame.data(), frame.size() * sizeof(float), cudaMemcpyHostToDevice));
        const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(pitch), block);
        // updateFrame stages the tables and must come before renderSample, which refuses a frame
        // otherwise.
        renderer.updateFrame(input->getMetadata(), m_queue.get(), true);
        SharedPtr<IMemoryBlock> outBlock;
        SharedPtr<IMetaElement> outMetadata;
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, outBlock, outMetadata, keepAlive);
        // The renderer works in place: it hands back the input's own block and metadata.
        EXPECT_EQ(outBlock.get(), block.get());
        EXPECT_EQ(outMetadata.get(), input->getMetadata().get());
        // The kernels run on the queue's stream, so it must finish before the block is read back.
        EXPECT_CUDA_OK(cudaStreamSynchronize(asCudaStream(m_queue)));
        std::vector<float> result(frame.size());
        EXPECT_CUDA_OK(cudaMemcpy(result.data(), block->data(), result.size() * sizeof(float), cudaMemcpyDeviceToHost));
        return result;
    }

    // One RGB pixel through the pipeline.
    Rgb renderPixel(const Pipeline& pipeline, Rgb pixel, const char* curve = "Telu3")
    {
        const std::vector<float> result =
            render(pipeline, "rgb/float/interleaved", 1, 1, 12, {pixel[0], pixel[1], pixel[2]}, curve);
        return {result[0], result[1], result[2]};
    }

    // Random 8 x 4 RGB frames through an intra instance with random one-dimensional tables, a
    // matrix and an identity cube: tables to upload, in place.
    TwoQueueCase tableFrames()
    {
        // A fixed seed, so every instance the shared cases build gets the same tables and frame.
        std::mt19937 random(11);
        Pipeline p;
        for (auto& lut : p.lut) {
            lut = randomTable(65536, random);
        }
        p.matrix = {0.9f, 0.2f, -0.1f, -0.05f, 1.1f, 0.15f, 0.3f, -0.2f, 0.8f};
        p.meshPoints = 3;
        p.cube = identityCube(3);
        constexpr uint32_t kWidth = 8;
        constexpr uint32_t kHeight = 4;
        std::uniform_real_distribution<float> inputs(0.0f, 1.0f);
        std::vector<float> frame(size_t{kWidth} * 3 * kHeight);
        for (float& value : frame) {
            value = inputs(random);
        }
        const auto descriptor = [] { return luMa3dDescriptor("rgb/float/interleaved", kWidth, kHeight, "Telu3"); };
        TwoQueueCase c;
        // p and the descriptor factory are captured by value, so the lambda still works after
        // tableFrames returns.
        c.makeInstance = [descriptor, p] {
            auto renderer = std::make_unique<LuMa3dRendererCuda>();
            EXPECT_TRUE(renderer->configure(descriptor(), p.parameters()).isSuccess());
            return SharedPtr<QuorImageSdk::Transform::ITransformInstance>(new Common::IntraTransformInstance(
                std::move(renderer), std::make_shared<TransformPlatformToolsCuda>(), descriptor(), 7));
        };
        c.makeInput = [this, frame](int) {
            SharedPtr<IMemoryBlock> block = deviceBlock(*m_allocator, frame.size() * sizeof(float));
            EXPECT_CUDA_OK(
                cudaMemcpy(block->data(), frame.data(), frame.size() * sizeof(float), cudaMemcpyHostToDevice));
            return makeSample(0, frameMetadata(kWidth * 12), block);
        };
        // kWidth x 12 bytes is a row of 8 pixels of three floats with no padding, which is also
        // the pitch given to the frames.
        c.rowBytes = kWidth * 12;
        c.rows = kHeight;
        return c;
    }
};

// Inputs below 0 and above 1, fractions that tie in all three channels and in pairs, and random
// values, through every instance on frames of 33 x 9 (rows padded) and 1 x 1 pixels.
TEST_F(LuMa3dRendererTest, EveryCombinationOfStagesMatchesTheReference)
{
    std::mt19937 random(7);
    Pipeline full;
    for (auto& lut : full.lut) {
        lut = randomTable(65536, random);
    }
    full.matrix = {0.9f, 0.2f, -0.1f, -0.05f, 1.1f, 0.15f, 0.3f, -0.2f, 0.8f};
    full.meshPoints = 5;
    std::uniform_int_distribution<int> cubeValues(0, 65535);
    // A 5-point cube holds 5 x 5 x 5 texels of three random 16-bit values each.
    for (int i = 0; i < 5 * 5 * 5 * 3; ++i) {
        full.cube.push_back(static_cast<uint16_t>(cubeValues(random)));
    }
    // Clamps inside the random input range, so both clamp passes change some pixels.
    full.clampMin = -0.5f;
    full.clampMax = 1.2f;

    // With the cube alone (s = 4): ties of all three fractions and of each pair.
    const std::vector<Rgb> chosen = {{0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.1f}, {0.3f, 0.1f, 0.3f}, {0.1f, 0.3f, 0.3f},
                                     {0.1f, 0.1f, 0.3f}, {0.1f, 0.3f, 0.1f}, {0.3f, 0.1f, 0.1f}, {-2.0f, 3.0f, 1.0f},
                                     {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.2f, 0.7f, 0.45f}};
    constexpr uint32_t kWidth = 33;
    constexpr uint32_t kHeight = 9;
    // Each row holds 33 pixels of three floats and two padding floats. The padding keeps its -7 so
    // that any write to it shows, and the pitch is 101 x 4 = 404 bytes.
    constexpr uint32_t kRowFloats = kWidth * 3 + 2;
    std::uniform_real_distribution<float> inputs(-0.3f, 1.3f);
    std::vector<float> frame(kRowFloats * kHeight, -7.0f);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t pixel = y * kWidth + x;
            for (int k = 0; k < 3; ++k) {
                // The first eleven pixels of row 0 take the chosen colours and the rest are
                // random.
                frame[y * kRowFloats + 3 * x + k] = pixel < chosen.size() ? chosen[pixel][k] : inputs(random);
            }
        }
    }

    // Bit 4 keeps the one-dimensional tables, bit 2 the matrix and bit 1 the cube. Values 1 to 7
    // cover every non-empty set of stages; for example, 5 is tables and cube.
    for (int stages = 1; stages < 8; ++stages) {
        Pipeline p = full;
        if ((stages & 4) == 0) {
            for (auto& lut : p.lut) {
                lut.clear();
            }
        }
        if ((stages & 2) == 0) {
            p.matrix.clear();
        }
        if ((stages & 1) == 0) {
            p.cube.clear();
        }
        const std::vector<float> result = render(p, "rgb/float/interleaved", kWidth, kHeight, kRowFloats * 4, frame);
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const float* in = &frame[y * kRowFloats + 3 * x];
                const Rgb expected = referencePixel(p, {in[0], in[1], in[2]});
                for (int k = 0; k < 3; ++k) {
                    // Exact equality, which holds only because the reference uses the same fused
                    // operations in the same order.
                    ASSERT_EQ(result[y * kRowFloats + 3 * x + k], expected[k])
                        << "stages " << stages << " pixel (" << x << ", " << y << ") channel " << k;
                }
            }
            EXPECT_EQ(result[y * kRowFloats + kRowFloats - 1], -7.0f) << "row padding is not touched";
        }
        // A 1 x 1 frame runs the same colour, so a frame with a single pixel and no padding is
        // covered too.
        const Rgb single = renderPixel(p, {0.3f, 0.3f, 0.1f});
        EXPECT_EQ(single, referencePixel(p, {0.3f, 0.3f, 0.1f})) << "stages " << stages;
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(LuMa3dRendererTest, AFrameOnAnotherQueueWaitsForTheTableUploadAlsoAfterARefusedFirstFrame)
{
    TwoQueueCase c = tableFrames();
    c.makeRefusedInput = refusedByAFailedAllocation(c.makeInput);
    expectAnotherQueueWaitsForTheUpload(c, *m_allocator);
    expectAnotherQueueWaitsForTheUploadAfterARefusedFirstFrame(c, *m_allocator);
}

using LuMa3dTeardownFailureSweep = LuMa3dRendererTest;

TEST_F(LuMa3dTeardownFailureSweep, NoReleaseFailureOutlivesItsCall)
{
    expectEveryTeardownFailureToBeConsumed(tableFrames(), *m_allocator);
}

// Not a renderer test of the thread-order runs: the sweep checks the push, not the kernels.
using LuMa3dPushFailureSweep = LuMa3dRendererTest;

TEST_F(LuMa3dPushFailureSweep, EveryFailedRuntimeCallOfAPushLeavesTheQueuesOrdered)
{
    sweepPushFailures(pushSweepCaseOf(tableFrames()), *m_allocator);
}

TEST_F(LuMa3dPushFailureSweep, EveryRefusedAllocationOfAPushLeavesItsInputForTheRetry)
{
    sweepRefusedAllocationsOfAPush(pushSweepCaseOf(tableFrames()), *m_allocator);
}
#endif

TEST_F(LuMa3dRendererTest, TheOneDimensionalTablesAreReadUpToTheirEnds)
{
    Pipeline telu3;
    for (auto& lut : telu3.lut) {
        lut.resize(65536);
        for (size_t i = 0; i < lut.size(); ++i) {
            lut[i] = static_cast<float>(i) / 8.0f;
        }
    }
    // Red 1.0 reads entry 65535 and green 2.0 is bounded to the same entry, giving 65535 / 8 for
    // both. Blue -1.0 reads entry 0.
    EXPECT_EQ(renderPixel(telu3, {1.0f, 2.0f, -1.0f}), (Rgb{65535.0f / 8, 65535.0f / 8, 0.0f}));

    Pipeline telu4 = telu3;
    for (auto& lut : telu4.lut) {
        // 75367 entries end at index 75366, just past the Telu4 range of 75365.25 that the next
        // checks read up to.
        lut.resize(75367);
        for (size_t i = 0; i < lut.size(); ++i) {
            lut[i] = static_cast<float>(i % 2 == 0 ? 4 : 8);
        }
    }
    // Above the range: a quarter past entry 75365 (odd, 8) towards entry 75366 (even, 4).
    EXPECT_EQ(renderPixel(telu4, {1.2f, 5.0f, 1.0f}, "Telu4"), (Rgb{7.0f, 7.0f, 8.0f}));
    // Telu4 input through tables of a Telu3 size stops at their last entry.
    EXPECT_EQ(renderPixel(telu3, {1.2f, 1.0f, 0.5f}, "Telu4"),
              (Rgb{65535.0f / 8, 65535.0f / 8, referenceLut1d(telu3.lut[2], 75365.25f, 0.5f)}));
}

TEST_F(LuMa3dRendererTest, TheCubeIsReadAtItsCornersAndInterpolatedInside)
{
    Pipeline identity;
    identity.meshPoints = 4;
    identity.cube = identityCube(4);
    for (const Rgb& pixel : {Rgb{0.1f, 0.5f, 0.9f}, Rgb{0.25f, 0.25f, 0.75f}, Rgb{0.0f, 1.0f, 0.333f}}) {
        const Rgb result = renderPixel(identity, pixel);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(result[k], pixel[k], 1e-6f) << k;
        }
    }
    // The colour is clamped to [0, 1] before the cube read, so out-of-range channels land on the
    // cube's faces.
    EXPECT_EQ(renderPixel(identity, {-1.0f, 2.0f, 0.0f}), (Rgb{0.0f, 1.0f, 0.0f})) << "clamped to [0, 1]";

    Pipeline corners;
    corners.meshPoints = 3;
    // 27 texels of three values; i x 700 stays within 16 bits up to 80 x 700 = 56000.
    corners.cube.resize(81);
    for (size_t i = 0; i < corners.cube.size(); ++i) {
        corners.cube[i] = static_cast<uint16_t>(i * 700);
    }
    // At (1, 1, 1) every fraction is 0, so V0 at the last texel takes all the weight. Texel 26
    // holds values 78, 79 and 80.
    EXPECT_EQ(renderPixel(corners, {1.0f, 1.0f, 1.0f}),
              (Rgb{78 * 700 / 65535.0f, 79 * 700 / 65535.0f, 80 * 700 / 65535.0f}));
}

TEST_F(LuMa3dRendererTest, ClampsAloneChangeNothingAndClampAroundAMatrix)
{
    Pipeline none;
    none.clampMin = 0.0f;
    none.clampMax = 1.0f;
    // With no stage the frame comes back unchanged, clamps or not, whereas the reference would
    // clamp it.
    EXPECT_EQ(renderPixel(none, {-3.0f, 0.5f, 7.0f}), (Rgb{-3.0f, 0.5f, 7.0f})) << "no stage, no launch";

    Pipeline matrix = none;
    matrix.matrix = {0.5f, 0, 0, 0, 1, 0, 0, 0, -1};
    // The first clamp gives (1, 0, 0.5), the matrix gives (0.5, 0, -0.5) and the second clamp
    // gives (0.5, 0, 0).
    EXPECT_EQ(renderPixel(matrix, {3.0f, -2.0f, 0.5f}), (Rgb{0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(renderPixel(matrix, {0.5f, 0.25f, -0.5f}), (Rgb{0.25f, 0.25f, 0.0f}));
}

TEST_F(LuMa3dRendererTest, AMonochromePictureGoesThroughTheRedTableOnly)
{
    Pipeline p;
    p.lut[0].resize(65536);
    for (size_t i = 0; i < p.lut[0].size(); ++i) {
        p.lut[0][i] = static_cast<float>(i) * 2.0f;
    }
    p.lut[1] = std::vector<float>(65536, 9.0f);
    p.lut[2] = std::vector<float>(65536, 9.0f);
    // The zero matrix, the cube of ones and the flat green and blue tables would all change the
    // samples if any of them were applied.
    p.matrix = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    p.meshPoints = 2;
    p.cube = std::vector<uint16_t>(24, 1);
    p.clampMin = 0.0f;
    p.clampMax = 1.0f;
    // Rows of 3 samples and one padding float.
    const std::vector<float> frame = {0.5f, -1.0f, 2.0f, -9.0f, 1.0f, 0.25f, 0.0f, -9.0f};
    std::vector<float> expected = frame;
    for (size_t i : {0, 1, 2, 4, 5, 6}) {
        expected[i] = referenceLut1d(p.lut[0], 65535.0f, frame[i]);
    }
    EXPECT_EQ(render(p, "monochrome/float", 3, 2, 16, frame), expected);
    // 2.0 is bounded only by the table's range, so it reads entry 65535 at 2 x 65535. The clamps
    // of [0, 1] aren't applied to a monochrome picture.
    EXPECT_EQ(expected[2], 131070.0f) << "no clamp by the clamps";

    Pipeline noLut = p;
    noLut.lut[0].clear();
    // Without the red table nothing runs, even with a matrix, a cube and green and blue tables
    // present.
    EXPECT_EQ(render(noLut, "monochrome/float", 3, 2, 16, frame), frame) << "nothing to apply";
}

TEST_F(LuMa3dRendererTest, WorksInPlaceAndRefusesWhatItCannotRender)
{
    LuMa3dRendererCuda renderer;
    ASSERT_TRUE(renderer.configure(luMa3dDescriptor("bayer/grbg/ushort", 2, 2), luMa3dParameters()).isSuccess());
    // The renderer works in place, with an input access policy of 0 and no buffers of its own.
    EXPECT_EQ(renderer.getInputAccessPolicy(), 0);
    EXPECT_EQ(renderer.getIntermediateBufferSize(), 0u);
    EXPECT_EQ(renderer.getOutputBufferSize(), 0u);
    EXPECT_EQ(renderer.getExtraBufferSize(), 0u);
    EXPECT_EQ(thrownFailure([&] { renderer.resetTemporalState(); }),
              (Failure{10, "LuMa3dRenderer doesn't support resetTemporalState()."}));

    ForeignQueue cpuQueue;
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(8), deviceBlock(*m_allocator, 16));
    // A queue provider of another type is refused by both updateFrame and renderSample.
    EXPECT_EQ(thrownFailure([&] { renderer.updateFrame(input->getMetadata(), &cpuQueue, true); }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, &cpuQueue, *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{5, "Invalid 'processingQueueProvider' type."}));
    renderer.updateFrame(input->getMetadata(), m_queue.get(), false);
    // Configure and updateFrame accept a Bayer picture; only renderSample refuses its format.
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{6, "Unsupported image format 'bayer/grbg/ushort'."}));
}

TEST_F(LuMa3dRendererTest, AFrameWithoutStagedTablesIsRefused)
{
    // Every stage, so that a frame rendered without its tables would come out unchanged.
    Pipeline p;
    // Two-entry tables, a channel-rotating matrix and a 2-point identity cube give every stage an
    // effect.
    p.lut[0] = p.lut[1] = p.lut[2] = {0.0f, 0.5f};
    p.matrix = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    p.meshPoints = 2;
    p.cube = identityCube(2);
    // An empty green table fails the table setup after the cube was staged.
    Pipeline emptyGreen = p;
    emptyGreen.lut[1].clear();
    const struct {
        const char* name;
        const Pipeline& pipeline;
        bool updated;
    } kCases[] = {{"no updateFrame", p, false}, {"a failed updateFrame", emptyGreen, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LuMa3dRendererCuda renderer;
        ASSERT_TRUE(
            renderer.configure(luMa3dDescriptor("rgb/float/interleaved", 1, 1), c.pipeline.parameters()).isSuccess());
        const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(12), deviceBlock(*m_allocator, 12));
        if (c.updated) {
            EXPECT_EQ(thrownFailure([&] { renderer.updateFrame(input->getMetadata(), m_queue.get(), true); }),
                      (Failure{6, "Received an empty 1D-LUT buffer for 'dataG'."}));
        }
        SharedPtr<IMemoryBlock> block;
        SharedPtr<IMetaElement> metadata;
        std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
        EXPECT_EQ(thrownFailure([&] {
                      renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata,
                                            keepAlive);
                  }),
                  (Failure{8, "LuMa3d: updateFrame must precede renderSample."}));
        // The refusal leaves both outputs unset.
        EXPECT_FALSE(block);
        EXPECT_FALSE(metadata);
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(LuMa3dRendererTest, AFailedLaunchIsReported)
{
    Pipeline p;
    // An identity matrix is enough to make the renderer launch a kernel, and that launch is the
    // call made to fail.
    p.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    LuMa3dRendererCuda renderer;
    ASSERT_TRUE(renderer.configure(luMa3dDescriptor("rgb/float/interleaved", 1, 1), p.parameters()).isSuccess());
    const SharedPtr<IAsyncSample> input = makeSample(0, frameMetadata(12), deviceBlock(*m_allocator, 12));
    renderer.updateFrame(input->getMetadata(), m_queue.get(), true);
    SharedPtr<IMemoryBlock> block;
    SharedPtr<IMetaElement> metadata;
    std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>> keepAlive;
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorInvalidConfiguration);
    EXPECT_EQ(thrownFailure([&] {
                  renderer.renderSample(input, m_queue.get(), *m_allocator, *m_allocator, block, metadata, keepAlive);
              }),
              (Failure{1, "Failure running LuMa3d cuda kernel: cudaErrorInvalidConfiguration."}));
    // No CUDA error is left pending once the launch failure has been thrown.
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::LuMa3d
