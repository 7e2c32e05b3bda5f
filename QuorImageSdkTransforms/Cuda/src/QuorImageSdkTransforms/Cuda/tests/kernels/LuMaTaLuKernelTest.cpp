// The LuMaTaLu kernels against a CPU reference that performs the same float operations in the
// same order: input LUTs, matrix, table-based colour correction and output LUT.
#include "LuMaTaLuReference.h"
#include "LutTestSupport.h"
#include "QuorImageSdkTransforms/Common/LutStore.h"
#include "QuorImageSdkTransforms/Cuda/CudaTextureLutDevice.h"
#include "QuorImageSdkTransforms/Cuda/RendererSupport.h"
#include "QuorImageSdkTransforms/Cuda/kernels/LuMaTaLuKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {
namespace {

using namespace TestSupport;
using namespace TestSupport::LuMaTaLuReference;

// The input LUTs hold 8192 entries, so the inputLutLimit of 8191 in makeSettings is the index of
// the last one.
constexpr size_t kInputEntries = 8192;
constexpr size_t kOutputEntries = 4500;
// Passed as outputLutLimit and used by outputAt in the edge-case test, so the kernel and the
// expected values interpolate the output LUT against the same limit, 100 entries short of its
// size.
constexpr float kOutputLimit = 4400.0f;
// The correction tables are stored as 2D textures of kTbccColumns x kTbccRows, with the column
// index running fastest, as makeTables pushes them.
constexpr int kTbccColumns = 5;
constexpr int kTbccRows = 4;

// Builds every table from a closed formula, so the textures uploaded in SetUp and the CPU
// reference read identical floats.
Tables makeTables()
{
    Tables tables;
    for (size_t channel = 0; channel < 3; ++channel) {
        tables.input[channel].resize(kInputEntries);
        for (size_t i = 0; i < kInputEntries; ++i) {
            // Each channel gets its own slope (0.45, 0.47, 0.49), so the per-channel instance
            // gives results a shared LUT would not; e.g. channel 1, entry 100 is 256 + 0.47 x 100
            // = 303. Every channel starts at 256, the blackOffset of makeSettings.
            tables.input[channel][i] = 256.0f + (0.45f + 0.02f * static_cast<float>(channel)) * static_cast<float>(i);
        }
    }
    tables.output.resize(kOutputEntries);
    for (size_t i = 0; i < kOutputEntries; ++i) {
        // Strictly increasing: entry 0 is 3, entry 1 is 903 and entry 4 is 1803.
        tables.output[i] = 900.0f * std::sqrt(static_cast<float>(i)) + 3.0f;
    }
    for (int row = 0; row < kTbccRows; ++row) {
        for (int column = 0; column < kTbccColumns; ++column) {
            // Columns and rows map to evenly spaced chromaticities from 0 to 1: the columns give
            // 0, 0.25, 0.5, 0.75 and 1, and the rows give 0, 1/3, 2/3 and 1.
            const float cr = static_cast<float>(column) / (kTbccColumns - 1);
            const float cg = static_cast<float>(row) / (kTbccRows - 1);
            // The small cross terms make each value depend on both coordinates; e.g. red at row 2,
            // column 4 is 0.9 + 0.06 = 0.96.
            tables.tbccRed.push_back(0.9f * cr + 0.03f * static_cast<float>(row));
            tables.tbccGreen.push_back(0.85f * cg + 0.02f * static_cast<float>(column));
        }
    }
    return tables;
}

LuMaTaLuSettings makeSettings()
{
    LuMaTaLuSettings settings;
    // Each row of the matrix sums to 1: 1.3 - 0.2 - 0.1, -0.15 + 1.25 - 0.1 and 0.05 - 0.3 + 1.25.
    settings.matrix = {{1.3f, -0.2f, -0.1f, -0.15f, 1.25f, -0.1f, 0.05f, -0.3f, 1.25f}};
    settings.tbccRows = kTbccRows;
    settings.tbccColumns = kTbccColumns;
    // The edge-case test expects a black pixel to read the output LUT at 256 - 12.5 = 243.5.
    settings.desaturation = 12.5f;
    settings.blackOffset = 256.0f;
    // Equals kInputEntries - 1.
    settings.inputLutLimit = 8191.0f;
    settings.outputLutLimit = kOutputLimit;
    // Gives more than 2 for pure red and less than 0.5 for pure green.
    settings.lumaCorrection = {{3.0f, -2.0f, 0.5f, 0.2f}};
    return settings;
}

// Random pixels, some beyond the input tables and below 0, then pixels whose chromaticities lie
// on the table edges (no red, no green, only red), one that is black after the desaturation
// offset, and the interpolation points of the per-channel LUTs. A value of -1 reads 0 from a
// shared input LUT, which is -256 after the black offset.
std::vector<float> makeFrame(int width, int height)
{
    // Seeded from the size (67 x 5 gives 2082), so every run of a given size sees the same frame
    // and the two sizes differ.
    std::mt19937 generator(static_cast<uint32_t>(width * 31 + height));
    // The range reaches below 0 and past the input limit of 8191, which covers both clamped ends
    // of the input LUTs.
    std::uniform_real_distribution<float> value(-20.0f, 8400.0f);
    std::vector<float> frame(static_cast<size_t>(width) * height * 3);
    for (float& sample : frame) {
        sample = value(generator);
    }
    const std::vector<std::array<float, 3>> special = {
        {-1.0f, 3000.0f, 2000.0f},  // cr 0
        {2500.0f, -1.0f, 1800.0f},  // cg 0
        {4000.0f, -1.0f, -1.0f},    // cr 1
        {-1.0f, -1.0f, -1.0f},      // S <= 0
        {8191.0f, 9000.5f, 100.25f} // the last entry, beyond it, between entries
    };
    // The size check limits the 1 x 1 frame, which holds three floats, to the first special pixel;
    // the 67 x 5 frame gets all five.
    for (size_t p = 0; p < special.size() && p * 3 < frame.size(); ++p) {
        std::copy(special[p].begin(), special[p].end(), frame.begin() + static_cast<long>(p * 3));
    }
    return frame;
}

// Fixture that uploads the tables from makeTables as CUDA textures for each test, then runs both
// the kernels and the CPU reference over the same frames. A skipped setup returns before anything
// is stored.
class LuMaTaLuKernelTest : public LutDeviceTest {
protected:
    void SetUp() override
    {
        LutDeviceTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Each store gets its own texture device before any table is stored into it.
        for (Common::LutStore<float>* store : {&m_red, &m_green, &m_blue, &m_output, &m_tbccRed, &m_tbccGreen}) {
            store->setUp(std::make_shared<CudaTextureLutDevice<float>>(0, 0));
        }
        // The 1D tables take empty dims; the two correction tables below take {columns, rows},
        // which matches the push order in makeTables.
        m_red.store(m_tables.input[0], {}, m_hostMemory.get());
        m_green.store(m_tables.input[1], {}, m_hostMemory.get());
        m_blue.store(m_tables.input[2], {}, m_hostMemory.get());
        m_output.store(m_tables.output, {}, m_hostMemory.get());
        m_tbccRed.store(m_tables.tbccRed, {size_t{kTbccColumns}, size_t{kTbccRows}}, m_hostMemory.get());
        m_tbccGreen.store(m_tables.tbccGreen, {size_t{kTbccColumns}, size_t{kTbccRows}}, m_hostMemory.get());
        // The handles are fetched once here; every run copies them and may replace some of them
        // for its instance.
        m_textures.inputLut = texture(m_red);
        m_textures.greenInputLut = texture(m_green);
        m_textures.blueInputLut = texture(m_blue);
        m_textures.outputLut = texture(m_output);
        m_textures.tbccRedTable = texture(m_tbccRed);
        m_textures.tbccGreenTable = texture(m_tbccGreen);
    }

    // Reads the texture object out of the store's device data. m_keepAlive is passed on each call
    // and lives as long as the fixture.
    cudaTextureObject_t texture(Common::LutStore<float>& store)
    {
        return static_cast<TextureHandles*>(store.getDeviceData(*m_queue, m_keepAlive))->texture;
    }

    // Runs an instance in place over frame, rows of width pixels and a pitch 16 bytes wider.
    std::vector<float> run(Instance instance, const std::vector<float>& frame, int width, int height,
                           const LuMaTaLuSettings& settings)
    {
        // The four extra floats are the 16 extra bytes per row; for width 67 a row holds 205
        // floats and the pitch is 820 bytes.
        const int rowFloats = 3 * width + 4;
        // The padding is filled with -7, so the check after the launch can show that the kernel
        // wrote nothing past each row's width.
        std::vector<float> padded(static_cast<size_t>(rowFloats) * height, -7.0f);
        for (int y = 0; y < height; ++y) {
            std::copy_n(frame.begin() + static_cast<long>(y) * 3 * width, 3 * width,
                        padded.begin() + static_cast<long>(y) * rowFloats);
        }
        DeviceBuffer<float> buffer(padded);
        const int pitch = rowFloats * 4;
        // The same buffer and pitch serve as source and destination, so the kernel works in place.
        const LuMaTaLuFrame frameArgs{buffer.get(), pitch, buffer.get(), pitch, width, height};
        LuMaTaLuTextures textures = m_textures;
        // Instances without per-channel LUTs read the red input LUT for all three channels.
        if (!instance.rgb) {
            textures.greenInputLut = textures.blueInputLut = textures.inputLut;
        }
        // The template arguments follow the instance flags: matrix without tbcc gives <true,
        // false, false>, matrix with tbcc gives <true, true, false>, no matrix with rgb gives
        // <false, true, true>, and every other case gives <false, true, false>. The rgb flag
        // reaches the matrix instances only through the textures above.
        if (instance.matrix && !instance.tbcc) {
            launchApplyLuMaTaLu<true, false, false>(frameArgs, textures, settings, stream());
        } else if (instance.matrix) {
            launchApplyLuMaTaLu<true, true, false>(frameArgs, textures, settings, stream());
        } else if (instance.rgb) {
            launchApplyLuMaTaLu<false, true, true>(frameArgs, textures, settings, stream());
        } else {
            launchApplyLuMaTaLu<false, true, false>(frameArgs, textures, settings, stream());
        }
        // The launch error is checked first, and the stream is synchronized before the download
        // reads the result.
        EXPECT_NO_THROW(checkKernelLaunch("LuMaTaLu"));
        EXPECT_CUDA_OK(cudaStreamSynchronize(stream()));
        const std::vector<float> result = buffer.download();
        std::vector<float> out(static_cast<size_t>(3 * width) * height);
        // Strips the padding row by row while checking that every padding float still holds -7.
        for (int y = 0; y < height; ++y) {
            const auto row = result.begin() + static_cast<long>(y) * rowFloats;
            std::copy_n(row, 3 * width, out.begin() + static_cast<long>(y) * 3 * width);
            EXPECT_TRUE(std::all_of(row + 3 * width, row + rowFloats, [](float v) { return v == -7.0f; }))
                << "padding of row " << y;
        }
        return out;
    }

    // Applies referencePixel to each interleaved pixel in turn, with the tables and settings the
    // kernel got, and returns the same tight layout that run returns.
    std::vector<float> reference(Instance instance, const std::vector<float>& frame, const LuMaTaLuSettings& settings)
    {
        std::vector<float> out(frame.size());
        for (size_t p = 0; p < frame.size(); p += 3) {
            const auto pixel = referencePixel(m_tables, settings, instance, {frame[p], frame[p + 1], frame[p + 2]});
            std::copy(pixel.begin(), pixel.end(), out.begin() + static_cast<long>(p));
        }
        return out;
    }

    // Built at construction, before SetUp uploads these tables.
    Tables m_tables = makeTables();
    Common::LutStore<float> m_red;
    Common::LutStore<float> m_green;
    Common::LutStore<float> m_blue;
    Common::LutStore<float> m_output;
    Common::LutStore<float> m_tbccRed;
    Common::LutStore<float> m_tbccGreen;
    LuMaTaLuTextures m_textures;
    Common::LutStore<float>::KeepAlive m_keepAlive;
};

// Compares whole frames with exact float equality and no tolerance, on a 67-wide frame of five
// rows and on a single pixel.
TEST_F(LuMaTaLuKernelTest, EveryInstanceMatchesTheReference)
{
    const LuMaTaLuSettings settings = makeSettings();
    // The flags are in the order matrix, tbcc, rgb, as printed on failure.
    const Instance instances[] = {{true, false, false}, {true, true, false}, {false, true, false}, {false, true, true}};
    const std::pair<int, int> sizes[] = {{67, 5}, {1, 1}};
    for (const auto& [width, height] : sizes) {
        const std::vector<float> frame = makeFrame(width, height);
        for (const Instance& instance : instances) {
            EXPECT_EQ(run(instance, frame, width, height, settings), reference(instance, frame, settings))
                << width << " x " << height << " instance " << instance.matrix << instance.tbcc << instance.rgb;
        }
    }
}

TEST_F(LuMaTaLuKernelTest, EdgeCasesOfTheCorrection)
{
    const LuMaTaLuSettings settings = makeSettings();
    const Instance tbcc{false, true, false};
    const Instance rgb{false, true, true};
    // Runs one pixel as a 1 x 1 frame with the default settings.
    auto one = [&](Instance instance, std::array<float, 3> pixel) {
        return run(instance, std::vector<float>(pixel.begin(), pixel.end()), 1, 1, settings);
    };
    auto outputAt = [&](float value) { return interpolated(m_tables.output, value, kOutputLimit); };

    // Black after the desaturation offset: the output LUT at black offset - d in every channel.
    const float black = outputAt(256.0f - settings.desaturation);
    EXPECT_EQ(one(tbcc, {-1.0f, -1.0f, -1.0f}), std::vector<float>(3, black));

    // Pure red: the luma factor 3.2 is limited to 2; pure green: -1.8 is limited to 0.5.
    const std::vector<float> red = one(tbcc, {4000.0f, -1.0f, -1.0f});
    // A flat correction with only the constant term set gives a factor of exactly the bound, so
    // equal outputs show that the clamp reached 2 for red and 0.5 for green.
    LuMaTaLuSettings flat = settings;
    flat.lumaCorrection = {{0.0f, 0.0f, 0.0f, 2.0f}};
    EXPECT_EQ(red, run(tbcc, {4000.0f, -1.0f, -1.0f}, 1, 1, flat));
    flat.lumaCorrection = {{0.0f, 0.0f, 0.0f, 0.5f}};
    EXPECT_EQ(one(tbcc, {-1.0f, 4000.0f, -1.0f}), run(tbcc, {-1.0f, 4000.0f, -1.0f}, 1, 1, flat));

    // Per-channel input LUTs: 8191 and beyond read the last entry, 100.25 interpolates.
    const std::vector<float> inverse = one(rgb, {8191.0f, 9000.5f, 100.25f});
    EXPECT_EQ(inverse, one(rgb, {8191.0f, 8191.0f, 100.25f}));
    // Blue entries 100 and 101 are 305 and 305.49, so a quarter of the way between is 305.1225,
    // which differs from entry 100; the fraction of 100.25 therefore changes the value read.
    const float between = m_tables.input[2][100] * 0.75f + m_tables.input[2][101] * 0.25f;
    EXPECT_NE(between, m_tables.input[2][100]);
    EXPECT_EQ(inverse, reference(rgb, {8191.0f, 9000.5f, 100.25f}, settings));
}

TEST_F(LuMaTaLuKernelTest, TheMatrixInstanceIgnoresTheCorrectionInputs)
{
    const LuMaTaLuSettings settings = makeSettings();
    LuMaTaLuSettings bare = settings;
    // With the table size, the desaturation and the luma factors all cleared, equal output shows
    // that the <true, false, false> instance does not read them.
    bare.tbccRows = bare.tbccColumns = 0;
    bare.desaturation = 0.0f;
    bare.lumaCorrection = {};
    const std::vector<float> frame = makeFrame(9, 2);
    const Instance matrix{true, false, false};
    EXPECT_EQ(run(matrix, frame, 9, 2, settings), run(matrix, frame, 9, 2, bare));
}

TEST_F(LuMaTaLuKernelTest, MonochromeSamplesGoThroughBothLutsByTruncatedIndex)
{
    // The samples are negative, zero, fractional, at and past the last input index, and in range.
    const std::vector<float> frame = {-3.0f, 0.0f, 17.9f, 2048.5f, 8191.99f, 9000.0f, 300.0f};
    const int width = 7;
    DeviceBuffer<float> buffer(frame);
    // A pitch of 4 x width bytes gives one float per pixel in a single tight row, processed in
    // place.
    const LuMaTaLuFrame frameArgs{buffer.get(), 4 * width, buffer.get(), 4 * width, width, 1};
    launchApplyMonoLuLu(frameArgs, m_textures.inputLut, m_textures.outputLut, stream());
    EXPECT_NO_THROW(checkKernelLaunch("LuMaTaLu"));
    ASSERT_CUDA_OK(cudaStreamSynchronize(stream()));
    std::vector<float> expected;
    // The expected values use truncated indices and no interpolation, through the red input LUT
    // and then the output LUT; e.g. 17.9 takes entry 17, which is 256 + 0.45 x 17 = 263.65, and
    // its truncated index 263 picks output entry 900 x sqrt(263) + 3.
    for (const float v : frame) {
        expected.push_back(fetch(m_tables.output, truncated(fetch(m_tables.input[0], truncated(v)))));
    }
    EXPECT_EQ(buffer.download(), expected);
}

#if defined(CUDACPU_STANDIN)
TEST_F(LuMaTaLuKernelTest, AWidthAtTheIntLimitFormsItsGrid)
{
    // The runtime refuses the launch, so nothing runs over the frame that is not there; the grid
    // is formed all the same.
    LuMaTaLuFrame frame;
    frame.width = 2147483647;
    frame.height = 1;
    // Both launchers face the same width, and each one must leave the refused launch in
    // cudaGetLastError.
    for (const bool monochrome : {true, false}) {
        SCOPED_TRACE(monochrome);
        cudacpu::testing::failNextCall("cudaLaunchKernel", cudaErrorLaunchOutOfResources);
        if (monochrome) {
            launchApplyMonoLuLu(frame, 0, 0, stream());
        } else {
            launchApplyLuMaTaLu<true, false, false>(frame, LuMaTaLuTextures{}, LuMaTaLuSettings{}, stream());
        }
        EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
    }
}
#endif

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
