// The PrepDebayer kernel against a CPU reference: decoding through the input LUT, the green
// crosstalk correction, white balance in fixed point and encoding through the output LUT.
#include "QuorImageSdkTransforms/Cuda/kernels/PrepDebayerKernel.h"
#include "LutTestSupport.h"
#include "PrepDebayerReference.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Common/PrepDebayer/PrepDebayerTables.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/PrepDebayer/PrepDebayerGains.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {
namespace {

using namespace TestSupport;
namespace Tables = Common::PrepDebayer;

// Fixture holding the PrepDebayer LUTs as textures: SetUp stores the two 3D green correction
// tables once, and runKernel restages the input LUT, the crosstalk curve and the output LUT on
// every call from the tables a test passes.
class PrepDebayerKernelTest : public LutDeviceTest {
protected:
    void SetUp() override
    {
        LutDeviceTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_input.setUp(std::make_shared<CudaTextureLutDevice<float>>(0, 0));
        m_curve.setUp(std::make_shared<CudaTextureLutDevice<float>>(0, 0));
        // The output LUT and the correction tables hold shorts; the input LUT and the curve hold
        // floats.
        m_output.setUp(std::make_shared<CudaTextureLutDevice<short>>(0, 0));
        m_upper.setUp(std::make_shared<CudaTextureLutDevice<short>>(0, 0));
        m_lower.setUp(std::make_shared<CudaTextureLutDevice<short>>(0, 0));
        const size_t steps = Tables::kXtcSteps;
        m_upper.store(Tables::toTextureOrder(Tables::xtcUpperGreenCorrection()), {steps, steps, steps},
                      m_hostMemory.get());
        m_lower.store(Tables::toTextureOrder(Tables::xtcLowerGreenCorrection()), {steps, steps, steps},
                      m_hostMemory.get());
    }

    // Runs the kernel over frame (width x height, tight rows) in exact-size buffers: in place for
    // the plain instance, into a buffer of sentinels for the correcting one.
    std::vector<uint16_t> runKernel(const HostTables& tables, const std::vector<uint16_t>& frame, int width, int height,
                                    int pattern, bool xtc, int4 gains, int maxSignal)
    {
        // Restaged on each call because the tests pass different tables, such as a 4-entry or a
        // 1-entry input LUT.
        Common::stageTable(m_input, tables.input, std::vector<size_t>{}, m_hostMemory.get());
        Common::stageTable(m_curve, tables.curve, std::vector<size_t>{}, m_hostMemory.get());
        Common::stageTable(m_output, tables.output, std::vector<size_t>{}, m_hostMemory.get());
        PrepDebayerKernelTables textures;
        textures.inputLut = texture(m_input);
        textures.outputLut = texture(m_output);
        // Only the correcting instance gets the curve and the correction tables; the plain one
        // leaves those handles at the defaults of PrepDebayerKernelTables.
        if (xtc) {
            textures.xtcCurve = texture(m_curve);
            textures.upperGreenTable = texture(m_upper);
            textures.lowerGreenTable = texture(m_lower);
        }
        DeviceBuffer<unsigned short> input(frame);
        // For the plain instance this buffer is empty and the kernel writes back into input. For
        // the correcting one it starts full of kSentinel, so any sample the kernel skips stays
        // visible.
        DeviceBuffer<unsigned short> separate(std::vector<uint16_t>(xtc ? frame.size() : 0, kSentinel));
        // Width serves as the pitch of both buffers because the rows are tight.
        const PrepDebayerKernelFrame buffers{input.get(), width, xtc ? separate.get() : input.get(),
                                             width,       width, height};
        launchApplyPrepDeBayerXTC(pattern, xtc, buffers, gains, textures, maxSignal, stream());
        EXPECT_NO_THROW(checkKernelLaunch("PrepDebayer"));
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream()));
        return xtc ? separate.download() : input.download();
    }

    std::vector<uint16_t> runReference(const HostTables& tables, const std::vector<uint16_t>& frame, int width,
                                       int height, int pattern, bool xtc, int4 gains, int maxSignal)
    {
        // Mirrors the buffers of runKernel: sentinels for the correcting instance and a copy of
        // the frame for the in-place one, so samples that are never written compare equal on both
        // sides.
        std::vector<uint16_t> output = xtc ? std::vector<uint16_t>(frame.size(), kSentinel) : frame;
        const Reference reference{tables, width, height, pattern, xtc, {gains.x, gains.y, gains.z, gains.w}, maxSignal};
        reference.run(frame, output);
        return output;
    }

    // Serves both the float and the short stores; m_keepAlive is passed on each call.
    template <typename T>
    cudaTextureObject_t texture(Common::LutStore<T>& store)
    {
        return static_cast<TextureHandles*>(store.getDeviceData(*m_queue, m_keepAlive))->texture;
    }

    // Marks output samples that the kernel did not write.
    static constexpr uint16_t kSentinel = 0xBEEF;
    Common::LutStore<float> m_input;
    Common::LutStore<float> m_curve;
    Common::LutStore<short> m_output;
    Common::LutStore<short> m_upper;
    Common::LutStore<short> m_lower;
    Common::LutStore<float>::KeepAlive m_keepAlive;
};

// The tests seed with the width, so each frame size gets its own reproducible frame.
std::vector<uint16_t> randomFrame(int width, int height, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> code(0, 4200); // a few codes beyond the 4096-entry input LUT
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    for (uint16_t& sample : frame) {
        sample = static_cast<uint16_t>(code(generator));
    }
    return frame;
}

TEST_F(PrepDebayerKernelTest, RandomFramesMatchTheReferenceInEveryPatternAndBothInstances)
{
    const HostTables tables{rampInputLut(), Tables::xtcCurveTable(), offsetOutputLut()};
    // Red 1.7, green 1 and blue 2.35 go into Q24 fixed point; the fourth value, 256, is the black
    // offset and stays an integer.
    const int4 gains = toFixedPointGains({1.7f, 1.0f, 2.35f, 256.0f});
    // Even sizes, and odd ones whose last quads and crosstalk partners leave the frame.
    const std::pair<int, int> sizes[] = {{38, 22}, {37, 21}};
    for (const auto& [width, height] : sizes) {
        const std::vector<uint16_t> frame = randomFrame(width, height, static_cast<uint32_t>(width));
        // All four Bayer patterns are run, each with and without the correction, with the same
        // maximum signal.
        for (int pattern = 0; pattern < 4; ++pattern) {
            for (const bool xtc : {false, true}) {
                const auto expected = runReference(tables, frame, width, height, pattern, xtc, gains, 65503);
                const auto actual = runKernel(tables, frame, width, height, pattern, xtc, gains, 65503);
                EXPECT_EQ(actual, expected) << width << " x " << height << " pattern " << pattern << " xtc " << xtc;
            }
        }
        // The correction changes greens in the inner quads.
        const auto plain = runReference(tables, frame, width, height, 2, false, gains, 65503);
        const auto corrected = runReference(tables, frame, width, height, 2, true, gains, 65503);
        EXPECT_NE(plain, corrected);
    }
}

// A frame whose samples are codes 0 .. count - 1 over and over.
std::vector<uint16_t> codeFrame(int width, int height, int count)
{
    // E.g. count 4 on a 4 x 2 frame gives 0 1 2 3 in both rows.
    std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<uint16_t>(i % count);
    }
    return frame;
}

TEST_F(PrepDebayerKernelTest, WhiteBalanceScalesAboutTheBlackOffsetAndClampsOnlyOutOfRange)
{
    struct Case {
        const char* name;
        float linear;
        float gain;
        int maxSignal;
        int expected;
    };
    // The expected values follow 256 + (linear - 256) x gain, clamped to 0 and maxSignal; e.g. 200
    // at gain 2 gives 256 - 112 = 144, 1000 at 1.5 gives 256 + 1116 = 1372, and 60000 at 1.5 gives
    // 89872, clamped to 65503. At gain 1 the fraction of 1234.9 is dropped.
    const Case cases[] = {
        {"gain 1 keeps the value", 1234.9f, 1.0f, 65503, 1234},
        {"gain 1 clamps above the maximum", 65530.0f, 1.0f, 65503, 65503},
        {"the black offset stays under a large gain", 256.0f, 3.7f, 65503, 256},
        {"the black offset stays under a small gain", 256.0f, 0.3f, 65503, 256},
        {"below the black a gain above 1 moves down", 200.0f, 2.0f, 65503, 144},
        {"below the black down to 0 is kept", 128.0f, 2.0f, 65503, 0},
        {"a negative result is clamped to 0", 100.0f, 2.0f, 65503, 0},
        {"above the black a gain above 1 moves up, rounded", 1000.0f, 1.5f, 65503, 1372},
        {"a gain that overshoots is clamped", 60000.0f, 1.5f, 65503, 65503},
    };
    for (const Case& c : cases) {
        // Each of the four codes decodes to c.linear, so every sample enters white balance at that
        // value.
        HostTables tables{std::vector<float>(4, c.linear), Tables::xtcCurveTable(), offsetOutputLut()};
        const int4 gains = toFixedPointGains({c.gain, 1.0f, c.gain, 256.0f});
        // rggb: red and blue at the gain, greens at 1.
        const std::vector<uint16_t> frame = codeFrame(4, 2, 4);
        // The plain instance with pattern 2, so the output is written in place.
        const auto output = runKernel(tables, frame, 4, 2, 2, false, gains, c.maxSignal);
        // The expected codes sit one above the white-balanced value, the step the offset output
        // LUT adds in these cases.
        const uint16_t code = static_cast<uint16_t>(c.expected + 1);
        EXPECT_EQ(output[0], code) << c.name;                                                            // red
        // Index 5 is (1, 1), the blue of the second rggb row.
        EXPECT_EQ(output[5], code) << c.name;                                                            // blue
        // Green at gain 1 is only truncated and clamped; std::min<int> turns 1234.9 into 1234.
        EXPECT_EQ(output[1], static_cast<uint16_t>(std::min<int>(c.linear, c.maxSignal) + 1)) << c.name; // green
    }
}

TEST_F(PrepDebayerKernelTest, ACurveOfOneReadsTheLastTexelsAndBorderQuadsStayUncorrected)
{
    // Every curve value 1.0: index 14 and fraction 1.0, so each green moves by S[15][15][15].
    HostTables tables{std::vector<float>(1, 3000.0f), std::vector<float>(65536, 1.0f), offsetOutputLut()};
    const int width = 10;
    const int height = 8;
    // Every code 0 reads the single input entry, so each sample decodes to 3000.
    const std::vector<uint16_t> frame(width * height, 0);
    const int4 unity = toFixedPointGains({1.0f, 1.0f, 1.0f, 256.0f});
    // The index is 15 x 256 + 15 x 16 + 15 = 4095, the last element of each table.
    const int upperLast = Tables::xtcUpperGreenCorrection()[15 * 256 + 15 * 16 + 15];
    const int lowerLast = Tables::xtcLowerGreenCorrection()[15 * 256 + 15 * 16 + 15];
    const auto output = runKernel(tables, frame, width, height, 2, true, unity, 65503);
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            // Only quads at least two pixels from every edge are corrected; for 10 x 8 that means
            // x in 2, 4, 6 and y in 2, 4.
            const bool inner = x >= 2 && x < width - 2 && y >= 2 && y < height - 2;
            // rggb: upper green at (1, 0), lower green at (0, 1), red and blue unchanged.
            EXPECT_EQ(output[y * width + x + 1], 3000 - (inner ? upperLast : 0) + 1) << x << " " << y;
            EXPECT_EQ(output[(y + 1) * width + x], 3000 + (inner ? lowerLast : 0) + 1) << x << " " << y;
            EXPECT_EQ(output[y * width + x], 3001) << x << " " << y;
            EXPECT_EQ(output[(y + 1) * width + x + 1], 3001) << x << " " << y;
        }
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(PrepDebayerKernelTest, CorrectionTexelsAreIndexedGreenBlueRed)
{
    // SetUp stored the tables in texture order; texel (x, y, z) is S[y][z][x].
    const std::vector<size_t> dims = m_upper.getDims();
    const struct {
        Common::LutStore<short>& store;
        std::span<const int16_t, Tables::kXtcTableSize> table;
    } cases[] = {{m_upper, Tables::xtcUpperGreenCorrection()}, {m_lower, Tables::xtcLowerGreenCorrection()}};
    for (const auto& c : cases) {
        const cudaTextureObject_t table = texture(c.store);
        // Synchronizes before the host samples the texture.
        ASSERT_CUDA_OK(cudaStreamSynchronize(stream()));
        for (size_t x = 0; x < 16; ++x) {
            for (size_t y = 0; y < 16; ++y) {
                for (size_t z = 0; z < 16; ++z) {
                    // Texel (x, y, z) is compared with the row-major table element y x 256 + z x
                    // 16 + x.
                    ASSERT_EQ(sampleAt<short>(table, dims, x, y, z), c.table[y * 256 + z * 16 + x])
                        << x << " " << y << " " << z;
                }
            }
        }
    }
}
#endif

TEST(PrepDebayerGains, GainsBecomeQ24AndOverflowingOnesAreRefused)
{
    const int4 gains = toFixedPointGains({1.5f, 1.0f, 0.2f, 256.0f});
    // 1.5 x 2^24 = 25165824, and gain 1 gives 2^24 = 16777216.
    EXPECT_EQ(gains.x, 25165824);
    EXPECT_EQ(gains.y, 16777216);
    EXPECT_EQ(gains.z, 3355443); // 0.2f x 2^24 = 3355443.25, truncated
    EXPECT_EQ(gains.w, 256);
    // The largest float below 128 is 128 - 2^-17.
    EXPECT_EQ(toFixedPointGains({127.99999f, 1.0f, 1.0f, 256.0f}).x, 2147483520);

    // 128 x 2^24 would be 2^31, one past the int range; infinity, NaN and -129 are also refused,
    // and each failure names the channel it checked.
    const std::pair<std::array<float, 4>, Failure> refused[] = {
        {{128.0f, 1.0f, 1.0f, 256.0f}, {7, "Unexpected red gain value in PrepDebayer."}},
        {{1.0f, 1.0f, INFINITY, 256.0f}, {7, "Unexpected blue gain value in PrepDebayer."}},
        {{NAN, 1.0f, 1.0f, 256.0f}, {7, "Unexpected red gain value in PrepDebayer."}},
        {{1.0f, 1.0f, -129.0f, 256.0f}, {7, "Unexpected blue gain value in PrepDebayer."}},
    };
    for (const auto& [values, failure] : refused) {
        const std::array<float, 4> gains = values;
        // thrownFailure catches what toFixedPointGains throws, and the test compares it with the
        // expected failure.
        EXPECT_EQ(thrownFailure([&gains] { toFixedPointGains(gains); }), failure);
    }
}

#if defined(CUDACPU_STANDIN)
TEST_F(PrepDebayerKernelTest, SizesAtTheIntLimitFormTheirGrid)
{
    // The runtime refuses the launch, so nothing runs over the frame that is not there; the grid
    // is formed all the same.
    PrepDebayerKernelFrame frame;
    frame.width = 2147483647;
    frame.height = 2147483647;
    cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
    // The plain instance with pattern 0, default tables and a maximum signal of 4095, launched
    // over a frame of INT_MAX by INT_MAX.
    launchApplyPrepDeBayerXTC(0, false, frame, int4{}, PrepDebayerKernelTables{}, 4095, stream());
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
