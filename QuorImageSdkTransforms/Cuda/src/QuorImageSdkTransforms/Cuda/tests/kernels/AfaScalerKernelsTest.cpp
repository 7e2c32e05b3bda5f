// The AfaScaler's scale kernels through their launch functions, against the per-sample CPU
// reference, on tight device buffers: a read or write outside them is an error under
// AddressSanitizer, and so is a read past the shared span the launch sized.
#include "AfaScalerReference.h"
#include "QuorImageSdkTransforms/Cuda/kernels/AfaScaler/AfaScalerLaunch.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {
namespace {

using Common::AfaScaler::AfaScaler_data;
using TestSupport::RenoiseTables;
using TestSupport::StageBanks;

// A float table in linear device memory with a texture object that reads it by element index.
class LinearTexture {
public:
    explicit LinearTexture(const std::vector<float>& values)
        : m_buffer(values)
    {
        cudaResourceDesc resource{};
        resource.resType = cudaResourceTypeLinear;
        resource.res.linear.devPtr = m_buffer.get();
        resource.res.linear.desc = cudaCreateChannelDesc<float>();
        resource.res.linear.sizeInBytes = m_buffer.bytes();
        cudaTextureDesc description{};
        description.readMode = cudaReadModeElementType;
        EXPECT_CUDA_OK(cudaCreateTextureObject(&m_texture, &resource, &description, nullptr));
    }
    ~LinearTexture() { cudaDestroyTextureObject(m_texture); }
    LinearTexture(const LinearTexture&) = delete;
    LinearTexture& operator=(const LinearTexture&) = delete;

    cudaTextureObject_t get() const { return m_texture; }

private:
    DeviceBuffer<float> m_buffer;
    cudaTextureObject_t m_texture = 0;
};

struct DeviceBanks {
    explicit DeviceBanks(const StageBanks& banks)
        : hSmoothLuma(banks.hSmoothLuma)
        , hTextureLuma(banks.hTextureLuma)
        , vSmoothLuma(banks.vSmoothLuma)
        , vTextureLuma(banks.vTextureLuma)
        , hSmoothChroma(banks.hSmoothChroma)
        , hTextureChroma(banks.hTextureChroma)
        , vSmoothChroma(banks.vSmoothChroma)
        , vTextureChroma(banks.vTextureChroma)
    {
    }
    DeviceBuffer<float> hSmoothLuma, hTextureLuma, vSmoothLuma, vTextureLuma;
    DeviceBuffer<float> hSmoothChroma, hTextureChroma, vSmoothChroma, vTextureChroma;
};

struct DeviceRenoise {
    explicit DeviceRenoise(const RenoiseTables& tables)
        : noiseSigma(tables.noiseSigma)
        , patch(tables.patch)
        , lumaLevel(tables.lumaLevel)
    {
    }
    RenoiseLuts luts() const { return {noiseSigma.get(), patch.get(), lumaLevel.get()}; }
    LinearTexture noiseSigma, patch, lumaLevel;
};

// Matrices close to a real RGB/YCbCr pair (not exact inverses: the reference uses the same).
const Common::AfaScaler::CudaConversionMatrix kRgbToYcbcr{
    {0.2126f, 0.7152f, 0.0722f, -0.1146f, -0.3854f, 0.5f, 0.5f, -0.4542f, -0.0458f}};
const Common::AfaScaler::CudaConversionMatrix kYcbcrToRgb{
    {1.0f, 0.0f, 1.5748f, 1.0f, -0.1873f, -0.4681f, 1.0f, 1.8556f, 0.0f}};

struct Flags {
    bool adaptive = false;
    bool renoise = false;
    bool toYcbcr = false;
    bool toRgb = false;
    bool flip = false;
    bool flop = false;
};

std::string describe(const Flags& flags, SpanReads reads)
{
    return std::string(flags.adaptive ? "adaptive " : "") + (flags.renoise ? "renoise " : "") +
           (flags.toYcbcr ? "toYcbcr " : "") + (flags.toRgb ? "toRgb " : "") + (flags.flip ? "flip " : "") +
           (flags.flop ? "flop " : "") + (reads == SpanReads::Shared ? "shared" : "direct");
}

class AfaScalerKernelsTest : public GpuTest {
protected:
    // A stage from an inputWidth x inputHeight image (tight rows) to outputWidth x outputHeight.
    static AfaScaler_data stage(int channels, int32_t inputWidth, int32_t inputHeight, int32_t outputWidth,
                                int32_t outputHeight, float ratioX, float ratioY, float phaseX, float phaseY,
                                const Flags& flags)
    {
        AfaScaler_data data{};
        data.inputPitch = static_cast<uint32_t>(inputWidth * channels * 4);
        data.outputPitch = static_cast<uint32_t>(outputWidth * channels * 4);
        data.inputWidth = inputWidth;
        data.inputHeight = inputHeight;
        data.windowX = 3;
        data.windowY = 2;
        data.ratioX = ratioX;
        data.ratioY = ratioY;
        data.phaseX = phaseX;
        data.phaseY = phaseY;
        data.outputWidth = outputWidth;
        data.outputHeight = outputHeight;
        data.renoiseLevel = flags.renoise ? 1.5f : 0.0f;
        data.frameNumber = 1234567;
        data.adaptive = flags.adaptive;
        data.flipVertical = flags.flip;
        data.flopHorizontal = flags.flop;
        data.toYcbcr = flags.toYcbcr;
        data.toRgb = flags.toRgb;
        return data;
    }

    // Runs the stage on the device over `input` (read from `deviceInput` when given, which holds
    // the same values) and returns its output (tight rows).
    template <int kChannels>
    std::vector<float> run(AfaScaler_data data, const std::vector<float>& input, SpanReads reads,
                           const RenoiseLuts& luts, const float* deviceInput = nullptr)
    {
        DeviceBuffer<float> source(deviceInput ? std::vector<float>() : input);
        DeviceBuffer<float> target(static_cast<size_t>(data.outputWidth) * data.outputHeight * kChannels);
        data.input = deviceInput ? deviceInput : source.get();
        data.output = target.get();
        const DeviceBanks& b = *m_deviceBanks;
        if constexpr (kChannels == 1) {
            afaScaleMono(data, luts, b.hSmoothLuma.get(), b.hTextureLuma.get(), b.vSmoothLuma.get(),
                         b.vTextureLuma.get(), reads, nullptr);
        } else {
            afaScaleColor(data, luts, b.hSmoothLuma.get(), b.hTextureLuma.get(), b.vSmoothLuma.get(),
                          b.vTextureLuma.get(), b.hSmoothChroma.get(), b.hTextureChroma.get(), b.vSmoothChroma.get(),
                          b.vTextureChroma.get(), kRgbToYcbcr, kYcbcrToRgb, reads, nullptr);
        }
        EXPECT_CUDA_OK(cudaGetLastError());
        EXPECT_CUDA_OK(cudaDeviceSynchronize());
        return target.download();
    }

    // Runs the stage and compares it with the reference.
    template <int kChannels>
    std::vector<float> expectMatchesReference(const AfaScaler_data& data, const std::vector<float>& input,
                                              SpanReads reads, const float* deviceInput = nullptr)
    {
        const std::vector<float> actual = run<kChannels>(data, input, reads, m_renoise->luts(), deviceInput);
        const std::vector<float> expected =
            TestSupport::referenceScale<kChannels>(data, input, m_banks, m_tables, kRgbToYcbcr, kYcbcrToRgb);
        EXPECT_EQ(actual.size(), expected.size());
        size_t mismatches = 0;
        for (size_t i = 0; i < std::min(actual.size(), expected.size()) && mismatches < 5; ++i) {
            const float tolerance = 2.0e-5f * std::max(1.0f, std::fabs(expected[i]));
            if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
                ++mismatches;
                ADD_FAILURE() << "value " << i << ": " << actual[i] << " != " << expected[i];
            }
        }
        return actual;
    }

    void useBanks(const StageBanks& banks)
    {
        m_banks = banks;
        m_deviceBanks = std::make_unique<DeviceBanks>(m_banks);
    }

    void SetUp() override
    {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        useBanks(TestSupport::randomBanks(7));
        m_tables = TestSupport::randomRenoiseTables(11);
        m_renoise = std::make_unique<DeviceRenoise>(m_tables);
    }

    void TearDown() override
    {
        m_deviceBanks.reset();
        m_renoise.reset();
        GpuTest::TearDown();
    }

    static std::vector<float> image(int channels, int32_t width, int32_t height, uint32_t seed)
    {
        return TestSupport::randomValues(static_cast<size_t>(width) * height * channels, 0.0f, 60000.0f, seed);
    }

    StageBanks m_banks;
    std::unique_ptr<DeviceBanks> m_deviceBanks;
    RenoiseTables m_tables;
    std::unique_ptr<DeviceRenoise> m_renoise;
};

TEST_F(AfaScalerKernelsTest, EveryInstanceMatchesTheReferenceDownAndUp)
{
    struct Output {
        int32_t width, height;
        float phaseX, phaseY;
    };
    // 37 x 23 to 13 x 11 (a downscale) and to 70 x 40 (partial blocks, negative phases).
    const Output outputs[] = {{13, 11, 3.3f, 1.7f}, {70, 40, -0.23f, -0.21f}};
    const std::vector<float> mono = image(1, 37, 23, 1);
    const std::vector<float> color = image(3, 37, 23, 2);
    for (const Output& output : outputs) {
        const float ratioX = 37.0f / static_cast<float>(output.width);
        const float ratioY = 23.0f / static_cast<float>(output.height);
        for (int combination = 0; combination < 32; ++combination) {
            Flags flags;
            flags.adaptive = (combination & 1) != 0;
            flags.renoise = (combination & 2) != 0;
            flags.toYcbcr = (combination & 4) != 0;
            flags.toRgb = (combination & 8) != 0;
            const SpanReads reads = (combination & 16) != 0 ? SpanReads::Direct : SpanReads::Shared;
            SCOPED_TRACE(describe(flags, reads) + " to " + std::to_string(output.width));
            expectMatchesReference<3>(
                stage(3, 37, 23, output.width, output.height, ratioX, ratioY, output.phaseX, output.phaseY, flags),
                color, reads);
            if (!flags.toYcbcr && !flags.toRgb) {
                expectMatchesReference<1>(
                    stage(1, 37, 23, output.width, output.height, ratioX, ratioY, output.phaseX, output.phaseY, flags),
                    mono, reads);
            }
        }
    }
}

TEST_F(AfaScalerKernelsTest, SharedAndDirectVariantsAgreeWithTheReferenceAtEveryRatio)
{
    Flags flags;
    flags.adaptive = flags.renoise = flags.toYcbcr = flags.toRgb = flags.flip = flags.flop = true;
    const float ratios[] = {0.5f, 1.0f, 1.5f, 2.0f, 16.5f};
    const float phases[] = {0.0f, 0.375f};
    for (const float ratio : ratios) {
        for (const float phase : phases) {
            // 9 x 5 outputs; the input covers them with a few samples to spare.
            const auto inputWidth = static_cast<int32_t>(std::ceil(9.0f * ratio)) + 2;
            const auto inputHeight = static_cast<int32_t>(std::ceil(5.0f * ratio)) + 2;
            SCOPED_TRACE("ratio " + std::to_string(ratio) + ", phase " + std::to_string(phase));
            const std::vector<float> mono = image(1, inputWidth, inputHeight, 3);
            const std::vector<float> color = image(3, inputWidth, inputHeight, 4);
            const AfaScaler_data monoStage = stage(1, inputWidth, inputHeight, 9, 5, ratio, ratio, phase, phase, flags);
            const AfaScaler_data colorStage =
                stage(3, inputWidth, inputHeight, 9, 5, ratio, ratio, phase, phase, flags);
            EXPECT_EQ(expectMatchesReference<1>(monoStage, mono, SpanReads::Shared),
                      expectMatchesReference<1>(monoStage, mono, SpanReads::Direct));
            EXPECT_EQ(expectMatchesReference<3>(colorStage, color, SpanReads::Shared),
                      expectMatchesReference<3>(colorStage, color, SpanReads::Direct));
        }
    }
}

TEST_F(AfaScalerKernelsTest, ASecondTileRowContinuesTheFirst)
{
    Flags flags;
    flags.adaptive = flags.renoise = flags.toYcbcr = flags.toRgb = true;
    const std::vector<float> mono = image(1, 9, 70, 5);
    const std::vector<float> color = image(3, 9, 70, 6);
    for (const SpanReads reads : {SpanReads::Shared, SpanReads::Direct}) {
        SCOPED_TRACE(describe(flags, reads));
        expectMatchesReference<1>(stage(1, 9, 70, 9, 70, 1.0f, 1.0f, 0.25f, 0.25f, flags), mono, reads);
        expectMatchesReference<3>(stage(3, 9, 70, 9, 70, 1.0f, 1.0f, 0.25f, 0.25f, flags), color, reads);
    }
}

TEST_F(AfaScalerKernelsTest, SharedSpansJustBelowTheirLimitsStayInsideTheirBytes)
{
    // A launch with a larger span first, so that a stand-in worker holds a larger buffer than the
    // next launches ask for: only the launch's own bytes may be read.
    Flags flags;
    flags.adaptive = true;
    const struct {
        int channels;
        float ratio;
    } cases[] = {{1, 15.8f}, {3, 10.3f}, {1, 15.8f}, {1, 4.0f}, {1, 1.0f}, {3, 10.3f}, {3, 3.0f}, {3, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.ratio));
        const auto inputWidth = static_cast<int32_t>(std::ceil(70.0f * c.ratio));
        const auto inputHeight = static_cast<int32_t>(std::ceil(3.0f * c.ratio));
        const std::vector<float> input = image(c.channels, inputWidth, inputHeight, 8);
        const AfaScaler_data data =
            stage(c.channels, inputWidth, inputHeight, 70, 3, c.ratio, c.ratio, 0.5f, 0.5f, flags);
        if (c.channels == 1) {
            expectMatchesReference<1>(data, input, SpanReads::Shared);
        } else {
            expectMatchesReference<3>(data, input, SpanReads::Shared);
        }
    }
}

#if defined(CUDACPU_STANDIN)
// The rows of an input image in memory of their own, where only the pages that hold a row the
// stage's output rows reach (the 9 around each one's centre) can be read: a read of any other row
// faults, which shows a kernel that filters the rows it passes over.
class ReachedRowsOnly {
public:
    ReachedRowsOnly(const std::vector<float>& input, const AfaScaler_data& data)
        : m_bytes(input.size() * sizeof(float))
    {
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        m_mapped = (m_bytes + page - 1) / page * page;
        void* memory = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(memory, MAP_FAILED);
        if (memory == MAP_FAILED) {
            m_mapped = 0;
            return;
        }
        m_rows = static_cast<float*>(memory);
        std::memcpy(m_rows, input.data(), m_bytes);
        std::vector<bool> reached(m_mapped / page, false);
        for (int y = 0; y < data.outputHeight; ++y) {
            const int64_t centre = samplePosition(static_cast<float>(y) * data.ratioY + data.phaseY).centre;
            for (int64_t row = std::max<int64_t>(centre - 4, 0);
                 row <= std::min<int64_t>(centre + 4, data.inputHeight - 1); ++row) {
                const size_t first = static_cast<size_t>(row) * data.inputPitch;
                for (size_t at = first / page; at <= (first + data.inputPitch - 1) / page; ++at) {
                    reached[at] = true;
                }
            }
        }
        for (size_t at = 0; at < reached.size(); ++at) {
            if (!reached[at]) {
                EXPECT_EQ(::mprotect(static_cast<char*>(memory) + at * page, page, PROT_NONE), 0);
            }
        }
    }
    ~ReachedRowsOnly()
    {
        if (m_mapped > 0) {
            ::munmap(m_rows, m_mapped);
        }
    }
    ReachedRowsOnly(const ReachedRowsOnly&) = delete;
    ReachedRowsOnly& operator=(const ReachedRowsOnly&) = delete;

    const float* get() const { return m_rows; }

private:
    size_t m_bytes;
    size_t m_mapped = 0;
    float* m_rows = nullptr;
};
#endif

TEST_F(AfaScalerKernelsTest, AVerticalRatioFarAboveTheTapsFiltersOnlyTheRowsTheyReach)
{
    // 64 rows from 262144 (ratio 4096), as a second stage that shrinks the height by far more than
    // its 9 taps span: each output row reads the 9 rows around its centre, and no other of the
    // 262144 input rows it passes over (filtering each of them took minutes in the sanitizer
    // build; the 64 x 9 rows, under a second): under the stand-in, the rows it does not reach
    // cannot be read.
    Flags flags;
    flags.adaptive = flags.renoise = true;
    const std::vector<float> input = image(1, 9, 262144, 13);
    const AfaScaler_data data = stage(1, 9, 262144, 9, 64, 1.0f, 4096.0f, 0.0f, 2047.5f, flags);
#if defined(CUDACPU_STANDIN)
    const ReachedRowsOnly rows(input, data);
    ASSERT_NE(rows.get(), nullptr);
    const float* deviceInput = rows.get();
#else
    const float* deviceInput = nullptr;
#endif
    for (const SpanReads reads : {SpanReads::Shared, SpanReads::Direct}) {
        SCOPED_TRACE(describe(flags, reads));
        expectMatchesReference<1>(data, input, reads, deviceInput);
    }
}

TEST_F(AfaScalerKernelsTest, PositionsAtTheTopOfTheIntRangeReachNoTapBeyondIt)
{
    // The one-stage record of a window of one sample at offset 2^31 - 2 of a picture 2^31 - 1
    // samples wide or high, scaled 1:1, which the configuration accepts: its phase origin is that
    // offset, 2^31 in float, so every centre saturates to the int maximum and the taps and span
    // ends beyond it must not wrap. Positions that far out rule the shared span out, whichever
    // variant is asked for. The input here is small, so that every tap lies far beyond its mirror
    // and is mirrored again: the kernel reads the samples that the reference finds in 64 bits.
    const struct {
        int channels;
        float phaseX;
        float phaseY;
    } cases[] = {{1, 2147483646.0f, 0.0f}, {3, 2147483646.0f, 0.0f}, {1, 0.0f, 2147483646.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at (" + std::to_string(c.phaseX) + ", " +
                     std::to_string(c.phaseY) + ")");
        const std::vector<float> input = image(c.channels, 16, 8, 12);
        const AfaScaler_data data = stage(c.channels, 16, 8, 1, 1, 1.0f, 1.0f, c.phaseX, c.phaseY, {});
        if (c.channels == 1) {
            expectMatchesReference<1>(data, input, SpanReads::Shared);
        } else {
            expectMatchesReference<3>(data, input, SpanReads::Shared);
        }
    }
}

TEST_F(AfaScalerKernelsTest, AnInputNarrowerThanTheTapsKeepsItsLevel)
{
    // Banks that average their 9 taps, over inputs of 1 to 4 samples a side, whose taps reach
    // beyond one mirror of them: every tap reads one of the input's samples, so a level stays.
    std::vector<float> average(288, 1.0f / 9.0f);
    useBanks({average, average, average, average, average, average, average, average});
    for (const int32_t size : {1, 2, 3, 4}) {
        SCOPED_TRACE(size);
        const std::vector<float> level(size_t(size) * size, 1000.0f);
        for (const SpanReads reads : {SpanReads::Shared, SpanReads::Direct}) {
            const std::vector<float> output =
                run<1>(stage(1, size, size, 1, 1, float(size), float(size), 0.5f * (size - 1), 0.5f * (size - 1), {}),
                       level, reads, {});
            EXPECT_NEAR(output[0], 1000.0f, 0.01f);
        }
    }
}

TEST_F(AfaScalerKernelsTest, AUnityBankAtRatioOneReturnsTheInputAndFlipsWriteBottomUp)
{
    useBanks(TestSupport::unityBanks());
    const std::vector<float> mono = image(1, 5, 70, 9);
    const std::vector<float> color = image(3, 5, 70, 10);
    for (const SpanReads reads : {SpanReads::Shared, SpanReads::Direct}) {
        EXPECT_EQ(run<1>(stage(1, 5, 70, 5, 70, 1.0f, 1.0f, 0.0f, 0.0f, {}), mono, reads, {}), mono);
        EXPECT_EQ(run<3>(stage(3, 5, 70, 5, 70, 1.0f, 1.0f, 0.0f, 0.0f, {}), color, reads, {}), color);
        Flags flip;
        flip.flip = true;
        const std::vector<float> flipped =
            run<1>(stage(1, 5, 70, 5, 70, 1.0f, 1.0f, 0.0f, 0.0f, flip), mono, reads, {});
        for (size_t row = 0; row < 70; ++row) {
            EXPECT_TRUE(
                std::equal(mono.begin() + row * 5, mono.begin() + row * 5 + 5, flipped.begin() + (69 - row) * 5))
                << "row " << row;
        }
    }
}

TEST_F(AfaScalerKernelsTest, AnAdaptivePassOverAConstantRegionGivesTheSmoothSum)
{
    Flags flags;
    flags.adaptive = true;
    const std::vector<float> flat(13 * 11, 1000.0f);
    const std::vector<float> actual =
        run<1>(stage(1, 13, 11, 13, 11, 1.0f, 1.0f, 0.0f, 0.0f, flags), flat, SpanReads::Shared, m_renoise->luts());
    // Phase 16 at ratio 1 and phase 0: the smooth taps of that phase, horizontally then vertically.
    float horizontal = 0.0f;
    float vertical = 0.0f;
    for (size_t t = 0; t < 9; ++t) {
        horizontal += m_banks.hSmoothLuma[9 * 16 + t] * 1000.0f;
    }
    for (size_t t = 0; t < 9; ++t) {
        vertical += m_banks.vSmoothLuma[9 * 16 + t] * horizontal;
    }
    for (const float value : actual) {
        EXPECT_FLOAT_EQ(value, vertical);
    }
}

TEST_F(AfaScalerKernelsTest, RenoiseRepeatsForAFrameAndChangesWithIt)
{
    Flags flags;
    flags.renoise = true;
    const std::vector<float> input = image(1, 13, 11, 12);
    AfaScaler_data data = stage(1, 13, 11, 13, 11, 1.0f, 1.0f, 0.0f, 0.0f, flags);
    const std::vector<float> first = run<1>(data, input, SpanReads::Shared, m_renoise->luts());
    EXPECT_EQ(run<1>(data, input, SpanReads::Direct, m_renoise->luts()), first);
    data.frameNumber += 1;
    EXPECT_NE(run<1>(data, input, SpanReads::Shared, m_renoise->luts()), first);
    // Level 0 selects the kernels without renoise: they read no table (all texture objects are 0).
    data.renoiseLevel = 0.0f;
    Flags plain;
    EXPECT_EQ(run<1>(data, input, SpanReads::Shared, {}),
              TestSupport::referenceScale<1>(stage(1, 13, 11, 13, 11, 1.0f, 1.0f, 0.0f, 0.0f, plain), input, m_banks,
                                             m_tables));
}

TEST_F(AfaScalerKernelsTest, ZeroSamplesWithNegativeGrainStayZero)
{
    useBanks(TestSupport::unityBanks());
    Flags flags;
    flags.renoise = true;
    const std::vector<float> zeros(13 * 11, 0.0f);
    const AfaScaler_data data = stage(1, 13, 11, 13, 11, 1.0f, 1.0f, 0.0f, 0.0f, flags);
    const std::vector<float> actual = expectMatchesReference<1>(data, zeros, SpanReads::Shared);
    size_t kept = 0;
    size_t raised = 0;
    for (const float value : actual) {
        EXPECT_GE(value, 0.0f);
        kept += value == 0.0f ? 1 : 0;
        raised += value > 0.0f ? 1 : 0;
    }
    // Both signs of grain occur.
    EXPECT_GT(kept, 0u);
    EXPECT_GT(raised, 0u);
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
