// The QUORCORE reconstruction kernels through the launch functions, against the whole-image CPU
// reference, on a base of 70 x 40 pixels (partial blocks both ways) in buffers of exactly their
// size.
#include "QuorImageSdkTransforms/Cuda/kernels/QuorcoreReconstructionKernels.h"

#include "QuorImageSdkTransforms/Cuda/QuorcoreReconstruction/QuorcoreReconstructionTables.h"
#include "QuorcoreReconstructionReference.h"
#include "gpu_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction {
namespace {

using namespace TestSupport::Quorcore;

constexpr int kWidth = 70;
constexpr int kHeight = 40;
// Pixel count as size_t, so buffer sizes and index products built from it stay in size_t; 2800
// pixels give 8400 interleaved samples.
constexpr size_t kPixels = size_t{kWidth} * kHeight;
// Tightness for the hyperplane weights; the tables test shows this value gives a weight radius of
// 39.
constexpr float kTightness = 0.011578422971069813f;

// Noise entries of -20 .. 20, line offsets below 50, and a start and frame offset that wrap.
Dithering testDithering()
{
    Dithering dithering;
    // 111 values from seed 7 fill 37 entries of three channel offsets each, taken as consecutive
    // triples.
    const auto values = randomValues<int16_t>(37 * 3, -20, 20, 7);
    for (size_t i = 0; i < 37; ++i) {
        dithering.noise.push_back({values[3 * i], values[3 * i + 1], values[3 * i + 2]});
    }
    // Five line offsets from seed 8.
    dithering.lineOffsets = randomValues<uint16_t>(5, 0, 49, 8);
    // The first two values equal the sizes of the noise and line-offset tables built above.
    dithering.params = {37, 5, 3, 4000000000u};
    return dithering;
}

// Fixture shared by the kernel tests; the fixed seeds make every buffer the same on each run, so a
// failure reproduces.
class QuorcoreKernelsTest : public GpuTest {
protected:
    // Base samples up to a little above the dithering's upper bound.
    std::vector<uint16_t> base = randomValues<uint16_t>(kPixels * 3, 0, 8300, 1);
    Dithering dithering = testDithering();
};

TEST_F(QuorcoreKernelsTest, TheCropConvertsTheWindowWithOrWithoutDithering)
{
    // Window columns 3 .. 67 and rows 5 .. 38 at (2, 1) of a 68 x 36 output.
    const int srcLeft = 3, srcTop = 5, srcRight = 67, srcBottom = 38, padLeft = 2, padTop = 1;
    const int outputWidth = 68, outputHeight = 36;
    // Pitches are in bytes: three 4-byte floats make 12 per output pixel, 816 here, and three
    // 16-bit samples make 6 per base pixel, hence kWidth * 6 below.
    const int outputPitch = outputWidth * 12;
    // Every output sample starts at -1, so a pad sample that the kernel writes shows up as a
    // mismatch.
    const float fill = -1.0f;
    DeviceBuffer<uint16_t> input(base);
    DeviceBuffer<NoiseEntry> noise(dithering.noise);
    DeviceBuffer<uint16_t> lineOffsets(dithering.lineOffsets);

    // Both modes read the same device inputs; only the output is rebuilt per pass.
    for (const bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "dither" : "no dither");
        // A fresh buffer per pass keeps the first pass's results from hiding missing writes in the
        // second.
        DeviceBuffer<float> output(std::vector<float>(size_t{outputWidth} * outputHeight * 3, fill));
        launchDitherCrop(input.get(), output.get(), noise.get(), lineOffsets.get(), kWidth * 6, outputPitch, srcLeft,
                         srcTop, srcRight, srcBottom, padLeft, padTop, dithering.params, dither, kWidth, kHeight,
                         nullptr);
        ASSERT_CUDA_OK(cudaDeviceSynchronize());

        std::vector<float> expected(size_t{outputWidth} * outputHeight * 3, fill);
        // Right and bottom are exclusive: the 64 x 33 window lands at output columns 2 .. 65 and
        // rows 1 .. 33, so columns 0, 1, 66, 67 and rows 0, 34, 35 must stay at the fill.
        for (int y = srcTop; y < srcBottom; ++y) {
            for (int x = srcLeft; x < srcRight; ++x) {
                const auto pixel = basePixel(base, kWidth, x, y, dithering, dither);
                for (int c = 0; c < 3; ++c) {
                    // Source (x, y) maps to (padLeft - srcLeft + x, padTop - srcTop + y); for
                    // example (3, 5) goes to (2, 1).
                    expected[(size_t(padTop - srcTop + y) * outputWidth + padLeft - srcLeft + x) * 3 + c] = pixel[c];
                }
            }
        }
        expectClose(output.download(), expected, "crop");
    }
}

TEST_F(QuorcoreKernelsTest, DitheredSamplesAreClampedAndPlainOnesPassUnchanged)
{
    // One noise entry (5, -7, 0) for every pixel of a 2 x 1 base.
    const std::vector<uint16_t> samples = {8190, 3, 100, 60000, 0, 8191};
    DeviceBuffer<uint16_t> input(samples);
    DeviceBuffer<NoiseEntry> noise(std::vector<NoiseEntry>{{5, -7, 0}});
    DeviceBuffer<uint16_t> lineOffsets(std::vector<uint16_t>{0});
    // One noise entry and one line offset, matching the buffers above.
    const DitherParams params{1, 1, 0, 0};
    const std::vector<std::pair<bool, std::vector<float>>> cases = {
        {true, {8191, 0, 100, 8191, 0, 8191}},
        {false, {8190, 3, 100, 60000, 0, 8191}},
    };
    for (const auto& [dither, expected] : cases) {
        DeviceBuffer<float> output(6);
        // Pitches 12 and 24 are 2 pixels of 6 and 12 bytes; the window 0, 0, 2, 1 is the whole
        // base, with no pads.
        launchDitherCrop(input.get(), output.get(), noise.get(), lineOffsets.get(), 12, 24, 0, 0, 2, 1, 0, 0, params,
                         dither, 2, 1, nullptr);
        ASSERT_CUDA_OK(cudaDeviceSynchronize());
        // Exact comparison, since every expected value is a whole number a float holds exactly.
        EXPECT_EQ(output.download(), expected) << (dither ? "dither" : "no dither");
    }
}

TEST_F(QuorcoreKernelsTest, TheDecompositionPredictsEachBandFromTheDitheredBase)
{
    // Value-initialised, so every field not set below is zero.
    DecomposeArgs args{};
    args.basePitch = kWidth * 6;
    // Detail rows are 16-bit, 2 bytes per pixel.
    args.detailPitch = kWidth * 2;
    args.width = kWidth;
    args.height = kHeight;
    const auto taps = randomFloats(30, -1.0f, 1.0f, 3);
    // Taps 0 .. 14 fill the three high-pass rows of five in order, and 15 .. 29 the low-pass rows;
    // the copies rely on each filter array being contiguous.
    std::copy(taps.begin(), taps.begin() + 15, &args.highPassFilters[0][0]);
    std::copy(taps.begin() + 15, taps.end(), &args.lowPassFilters[0][0]);
    args.dither = dithering.params;

    DeviceBuffer<uint16_t> input(base);
    DeviceBuffer<NoiseEntry> noise(dithering.noise);
    DeviceBuffer<uint16_t> lineOffsets(dithering.lineOffsets);
    // One detail plane is passed for all three detail outputs of the launch.
    DeviceBuffer<int16_t> detail(kPixels);
    for (const bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "dither" : "no dither");
        DeviceBuffer<float> ll(kPixels * 3), lh(kPixels * 3), hl(kPixels * 3), hh(kPixels * 3);
        launchDitherDecompose(detail.get(), detail.get(), detail.get(), input.get(), ll.get(), lh.get(), hl.get(),
                              hh.get(), noise.get(), lineOffsets.get(), args, dither, nullptr);
        ASSERT_CUDA_OK(cudaDeviceSynchronize());

        // The CPU reference decomposes the whole base with the same taps and dithering.
        const Bands expected = decompose(base, kWidth, kHeight, args, dithering, dither);
        expectClose(ll.download(), expected.ll.values, "LL");
        expectClose(lh.download(), expected.lh.values, "LH");
        expectClose(hl.download(), expected.hl.values, "HL");
        expectClose(hh.download(), expected.hh.values, "HH");
    }
}

TEST_F(QuorcoreKernelsTest, TheMirroredBorderReadsNoEdgeSampleTwice)
{
    // A horizontal high-pass of taps (1, 0, 0, 0, 0) reads column x - 2: columns 2 and 1 for
    // columns -2 and -1; one of (0, 0, 0, 0, 1) column x + 2: W - 2 for W and W - 3 for W + 1. A
    // vertical low-pass of (0, 0, 0, 0, 1) reads row y + 2 likewise. On a base whose red and
    // blue are the column and green the row, LH tells which column and row were read.
    std::vector<uint16_t> ramp(kPixels * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red and blue carry the column and green the row, each small enough to be exact both
            // in 16 bits and in float.
            ramp[(size_t(y) * kWidth + x) * 3] = static_cast<uint16_t>(x);
            ramp[(size_t(y) * kWidth + x) * 3 + 1] = static_cast<uint16_t>(y);
            ramp[(size_t(y) * kWidth + x) * 3 + 2] = static_cast<uint16_t>(x);
        }
    }
    DecomposeArgs args{};
    args.basePitch = kWidth * 6;
    args.width = kWidth;
    args.height = kHeight;
    for (int c = 0; c < 3; ++c) {
        // Index 0 for red and green, 4 for blue; every other tap stays 0 from the
        // value-initialisation, so each output copies a single sample.
        args.highPassFilters[c][c == 2 ? 4 : 0] = 1.0f;
        args.lowPassFilters[c][4] = 1.0f;
    }
    args.dither = dithering.params;
    DeviceBuffer<uint16_t> input(ramp);
    DeviceBuffer<int16_t> detail(kPixels);
    DeviceBuffer<float> ll(kPixels * 3), lh(kPixels * 3), hl(kPixels * 3), hh(kPixels * 3);
    DeviceBuffer<NoiseEntry> noise(dithering.noise);
    DeviceBuffer<uint16_t> lineOffsets(dithering.lineOffsets);
    // Dithering off, so the samples read are the ramp values themselves.
    launchDitherDecompose(detail.get(), detail.get(), detail.get(), input.get(), ll.get(), lh.get(), hl.get(), hh.get(),
                          noise.get(), lineOffsets.get(), args, false, nullptr);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<float> band = lh.download();
    auto red = [&](int x, int y) { return band[(size_t(y) * kWidth + x) * 3]; };
    auto green = [&](int x, int y) { return band[(size_t(y) * kWidth + x) * 3 + 1]; };
    auto blue = [&](int x, int y) { return band[(size_t(y) * kWidth + x) * 3 + 2]; };
    // Column x - 2 for x = 0, 1, 2 is -2, -1, 0, which mirror to 2, 1 and 0; the vertical pass
    // only changes the row, which red ignores.
    EXPECT_EQ(red(0, 0), 2.0f);
    EXPECT_EQ(red(1, 0), 1.0f);
    EXPECT_EQ(red(2, 0), 0.0f);
    // Column x + 2 for x = 67, 68, 69 is 69, 70, 71, which mirror to 69, 68 and 67: index W - 1 +
    // k reads W - 1 - k.
    EXPECT_EQ(blue(kWidth - 3, 0), float(kWidth - 1));
    EXPECT_EQ(blue(kWidth - 2, 0), float(kWidth - 2));
    EXPECT_EQ(blue(kWidth - 1, 0), float(kWidth - 3));
    // Green reads row y + 2: rows 40 and 41 mirror to 38 and 37, and row 0 reads row 2 inside the
    // image; the horizontal tap changes nothing because green is constant along a row.
    EXPECT_EQ(green(5, kHeight - 2), float(kHeight - 2));
    EXPECT_EQ(green(5, kHeight - 1), float(kHeight - 3));
    EXPECT_EQ(green(5, 0), 2.0f);
}

// One reconstruction case: the filter shape given to the launch, whether to dither, and the window
// and pads that size the output.
struct ReconstructCase {
    const char* name;
    Shape shape;
    bool dither;
    // Source window and pads of the output.
    int srcLeft, srcTop, srcRight, srcBottom, padLeft, padTop, padRight, padBottom;

    // Lets gtest print a case by its name.
    friend void PrintTo(const ReconstructCase& c, std::ostream* out) { *out << c.name; }
};

// Runs each case on the fixture's base and dithering.
class QuorcoreReconstructTest : public QuorcoreKernelsTest, public ::testing::WithParamInterface<ReconstructCase> {};

TEST_P(QuorcoreReconstructTest, SynthesisesTheWindowFromTheFourBands)
{
    const ReconstructCase& c = GetParam();
    // The output is the window plus the pads: 140 x 80 for the whole-picture cases, twice the base
    // each way, and 2 + 131 + 3 = 136 by 1 + 75 + 2 = 78 for the padded one.
    const int outputWidth = c.padLeft + c.srcRight - c.srcLeft + c.padRight;
    const int outputHeight = c.padTop + c.srcBottom - c.srcTop + c.padBottom;
    const float fill = -1.0f;

    // Random bands with some predicted greens of exactly 0 and -0 and base greens below 1.
    Bands bands{RgbImage(kWidth, kHeight), RgbImage(kWidth, kHeight), RgbImage(kWidth, kHeight),
                RgbImage(kWidth, kHeight)};
    // LL spans -10 .. 8191 and the detail bands -60 .. 60, each band from its own seed.
    bands.ll.values = randomFloats(kPixels * 3, -10.0f, 8191.0f, 11);
    bands.lh.values = randomFloats(kPixels * 3, -60.0f, 60.0f, 12);
    bands.hl.values = randomFloats(kPixels * 3, -60.0f, 60.0f, 13);
    bands.hh.values = randomFloats(kPixels * 3, -60.0f, 60.0f, 14);
    // Every seventh pixel gets the special greens.
    for (size_t i = 0; i < kPixels; i += 7) {
        bands.lh.values[3 * i + 1] = 0.0f;
        bands.hl.values[3 * i + 1] = -0.0f;
        bands.ll.values[3 * i + 1] = 0.5f;
    }
    const std::array<std::vector<int16_t>, 3> details = {randomValues<int16_t>(kPixels, -2000, 2000, 21),
                                                         randomValues<int16_t>(kPixels, -2000, 2000, 22),
                                                         randomValues<int16_t>(kPixels, -2000, 2000, 23)};

    ReconstructArgs args{};
    args.bandPitch = kWidth * 6;
    args.detailPitch = kWidth * 2;
    // Output pitch in bytes, 12 per pixel of three floats.
    args.outputPitch = outputWidth * 12;
    args.width = kWidth;
    args.height = kHeight;
    args.srcLeft = c.srcLeft;
    args.srcTop = c.srcTop;
    args.srcRight = c.srcRight;
    args.srcBottom = c.srcBottom;
    args.padLeft = c.padLeft;
    args.padTop = c.padTop;
    args.weightCount = kHyperplaneWeightCount;
    // 39 for this tightness, as the tables test shows.
    args.weightRadius = hyperplaneWeightRadius(kTightness);
    args.detailScale = 0.75f;
    // 96 taps: two phases, three channels and eight columns for the low-pass table, then the same
    // again for the high-pass table, 48 further on.
    const auto taps = randomFloats(2 * 3 * 8 * 2, -1.0f, 1.0f, 31);
    for (int p = 0; p < 2; ++p) {
        for (int ch = 0; ch < 3; ++ch) {
            for (int k = 0; k < 8; ++k) {
                const size_t at = (size_t(p) * 3 + ch) * 8 + k;
                // Columns past the shape's tap count are zero, as in the tables
                // buildPolyphaseTable produces.
                args.lowPassTable[p][ch][k] = k < c.shape.lowTaps ? taps[at] : 0.0f;
                args.highPassTable[p][ch][k] = k < c.shape.highTaps ? taps[48 + at] : 0.0f;
            }
        }
    }
    // The same weight table goes to the kernel and to the reference.
    const std::vector<float> weights = hyperplaneWeightTable(kTightness, args.weightRadius);

    DeviceBuffer<int16_t> detail0(details[0]), detail1(details[1]), detail2(details[2]);
    DeviceBuffer<float> ll(bands.ll.values), lh(bands.lh.values), hl(bands.hl.values), hh(bands.hh.values);
    DeviceBuffer<float> weightTable(weights);
    // Prefilled so the pads compare against the fill the reference is given.
    DeviceBuffer<float> output(std::vector<float>(size_t(outputWidth) * outputHeight * 3, fill));
    launchDitherReconstruct(detail0.get(), detail1.get(), detail2.get(), ll.get(), lh.get(), hl.get(), hh.get(),
                            weightTable.get(), output.get(), args, c.shape.lowTaps, c.shape.lowOffset, c.shape.highTaps,
                            c.shape.highOffset, c.dither, nullptr);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());

    // The CPU reference synthesises the output from the same bands, details, tables and weights.
    expectClose(output.download(), reconstruct(bands, details, args, c.shape, weights, outputWidth, outputHeight, fill),
                c.name);
}

// The two shapes are those buildReconstructionTables accepts: five taps at offset 2 for both
// passes, or four low-pass taps at offset 1.
INSTANTIATE_TEST_SUITE_P(
    Shapes, QuorcoreReconstructTest,
    ::testing::Values(ReconstructCase{"FiveLowTapsWholePicture", {5, 2, 5, 2}, true, 0, 0, 140, 80, 0, 0, 0, 0},
                      ReconstructCase{"FiveLowTapsNoDither", {5, 2, 5, 2}, false, 0, 0, 140, 80, 0, 0, 0, 0},
                      ReconstructCase{"FourLowTapsWholePicture", {4, 1, 5, 2}, false, 0, 0, 140, 80, 0, 0, 0, 0},
                      ReconstructCase{"FourLowTapsDither", {4, 1, 5, 2}, true, 0, 0, 140, 80, 0, 0, 0, 0},
                      // An inner window of odd width and height: the last pair's second row lies outside it.
                      ReconstructCase{"OddWindowWithPads", {5, 2, 5, 2}, true, 4, 2, 135, 77, 2, 1, 3, 2}),
    [](const ::testing::TestParamInfo<ReconstructCase>& info) { return std::string(info.param.name); });

// Every pointer is null and the args are empty, so the throw for three low-pass taps at offset 1
// must come before any device work.
TEST_F(QuorcoreKernelsTest, ReconstructionRefusesOtherFilterShapesBeforeLaunching)
{
    ReconstructArgs args{};
    EXPECT_THROW(launchDitherReconstruct(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, args, 3, 1, 5, 2, false, nullptr),
                 std::invalid_argument);
}

TEST_F(QuorcoreKernelsTest, TheOverscanMirrorsColumnsThenWholeRows)
{
    // A 12 x 9 image with rows of 40 floats (4 beyond the pixels), pads 2 left, 3 right, 2 top and
    // 1 bottom around its inner 7 x 6 pixels.
    const int width = 12, height = 9, pitch = 40;
    const int left = 2, right = 3, top = 2, bottom = 1;
    // Every sample starts at -1, so any pad left unfilled shows.
    std::vector<float> image(size_t(pitch) * height, -1.0f);
    for (int y = top; y < height - bottom; ++y) {
        // The inner pixels are columns 2 .. 8 and rows 2 .. 7; each value is 1000 times the row
        // plus the float index within the row.
        for (int i = 3 * left; i < 3 * (width - right); ++i) {
            image[size_t(y) * pitch + i] = float(1000 * y + i);
        }
    }
    DeviceBuffer<float> buffer(image);
    // Sides first, so the top and bottom pass then copies whole rows, corners included.
    launchOverscanSide(buffer.get(), pitch, width, height, left, right, nullptr);
    launchOverscanTop(buffer.get(), pitch, height, top, bottom, nullptr);
    ASSERT_CUDA_OK(cudaDeviceSynchronize());
    const std::vector<float> filled = buffer.download();

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // overscanSource gives the inner pixel each position should hold.
            const auto [sx, sy] = overscanSource(x, y, width, height, left, right, top, bottom);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(filled[size_t(y) * pitch + 3 * x + c], float(1000 * sy + 3 * sx + c)) << x << ", " << y;
            }
        }
    }
    // Columns 1 and 0 take columns 3 and 4, rows 1 and 0 rows 3 and 4.
    auto red = [&](int x, int y) { return filled[size_t(y) * pitch + 3 * x]; };
    EXPECT_EQ(red(1, 5), red(3, 5));
    EXPECT_EQ(red(0, 5), red(4, 5));
    EXPECT_EQ(red(6, 1), red(6, 3));
    EXPECT_EQ(red(6, 0), red(6, 4));
    // The corner mirrors both ways, to column 4 of row 4, so 4000 + 12; the rows copied after the
    // side pass carry their mirrored columns with them.
    EXPECT_EQ(red(0, 0), float(1000 * 4 + 3 * 4));
}

} // namespace
} // namespace QuorImageSdkTransforms::Cuda::QuorcoreReconstruction
