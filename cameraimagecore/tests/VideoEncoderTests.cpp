/*
 * Tests the video encoding chain. VideoEncoder converts RGB to YCbCr code values and back, for
 * several signal ranges, bit depths and colour-space matrices. It also exports its matrix in fixed
 * point. The C-style functions on YcbcrConversionEncoder give the same matrices and ranges
 * normalised to the maximum code. fitLut3dGainOffset fits a gain and offset to a 3D function, and
 * LutAdapter applies one function per channel. Every test builds its own objects, so no state
 * passes between tests.
 */
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc/cicPowerFunc.h"
#include "lutFunc3D/cicFitLut3dGainOffset.h"
#include "lutFunc3D/cicLutAdapter.h"
#include "lutFunc3D/cicVideoEncoder.h"
#include "lutFunc3D/cicYcbcrConversion.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace camera_image_core {
namespace {

// BT.709 luma weights for red, green and blue, used to check the normalised luma row.
constexpr double kBt709Luma[3] = {0.2126, 0.7152, 0.0722};

TEST(VideoEncoder, CodeValuesFollowRangeAndBitDepth)
{
    // Legal 10-bit spans 64 to 940 for luma (scale 876) and 64 to 960 for chroma (scale 896,
    // centre 512); legal 8-bit is the same divided by 4. Extended 10-bit uses 4 to 1019, so its
    // chroma centre is (4 + 1019)/2 = 511.5.
    const struct {
        int bits;
        EncoderRange range;
        double lumaOffset, lumaScale, chromaOffset, chromaScale;
    } cases[] = {
        {10, EncoderRangeLegal, 64, 876, 512, 896},
        {10, EncoderRangeExtended, 4, 1015, 511.5, 1015},
        {8, EncoderRangeExtended, 1, 253, 127.5, 253},
        {12, EncoderRangeFullScaledChroma, 0, 4095, 2048, 4095 * 1.0228310502283104},
        {10, EncoderRangeFull, 0, 1023, 512, 1023},
        {8, EncoderRangeLegal, 16, 219, 128, 224},
    };
    for (const auto& c : cases) {
        const VideoEncoder encoder(c.bits, c.range);
        SCOPED_TRACE(testing::Message() << c.bits << " bits, range " << c.range);
        EXPECT_EQ(encoder.getLumaOffset(), c.lumaOffset);
        EXPECT_EQ(encoder.getLumaScale(), c.lumaScale);
        EXPECT_EQ(encoder.getChromaOffset(), c.chromaOffset);
        EXPECT_EQ(encoder.getChromaScale(), c.chromaScale);
    }

    VideoEncoder encoder(10, EncoderRangeLegal);
    double minimum[3];
    double maximum[3];
    // Minimum and maximum code per channel: luma first, then the two chroma channels.
    encoder.getSignalRange(minimum, maximum);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(minimum[c], 64.0);
    }
    EXPECT_EQ(maximum[0], 940.0);
    EXPECT_EQ(maximum[1], 960.0);
    EXPECT_EQ(maximum[2], 960.0);

    // Unknown ranges and too few bits change nothing.
    encoder.setRange(static_cast<EncoderRange>(7));
    // Bit depth 7 is refused with 3, and the encoder keeps 10 bits and scale 876; the unknown
    // range 7 changed nothing either.
    EXPECT_EQ(encoder.setBitDepth(7), 3);
    EXPECT_EQ(encoder.getBitDepth(), 10);
    EXPECT_EQ(encoder.getLumaScale(), 876.0);
    EXPECT_EQ(encoder.setBitDepth(12), 0);
    EXPECT_EQ(encoder.getLumaOffset(), 64.0);
}

TEST(VideoEncoder, WhiteEncodesToLegalWhiteAndDecodesBack)
{
    VideoEncoder encoder(10, EncoderRangeLegal);
    double y = 0.0;
    double cb = 0.0;
    double cr = 0.0;
    // White gives the top luma code and neutral chroma; black gives code 64 with chroma still 512.
    encoder.evaluate(&y, &cb, &cr, 1.0, 1.0, 1.0);
    EXPECT_NEAR(y, 940.0, 1e-9);
    EXPECT_NEAR(cb, 512.0, 1e-9);
    EXPECT_NEAR(cr, 512.0, 1e-9);
    encoder.evaluate(&y, &cb, &cr, 0.0, 0.0, 0.0);
    EXPECT_EQ(y, 64.0);
    EXPECT_EQ(cb, 512.0);

    // false switches evaluate to decoding: code values in, RGB out.
    encoder.setEncodeDirection(false);
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    encoder.evaluate(&r, &g, &b, 940.0, 512.0, 512.0);
    EXPECT_NEAR(r, 1.0, 1e-12);
    EXPECT_NEAR(g, 1.0, 1e-12);
    EXPECT_NEAR(b, 1.0, 1e-12);
    // Pure red and back, no clamping of an out-of-range code.
    encoder.setEncodeDirection(true);
    encoder.evaluate(&y, &cb, &cr, 1.2, 0.0, 0.0);
    encoder.setEncodeDirection(false);
    encoder.evaluate(&r, &g, &b, y, cb, cr);
    EXPECT_NEAR(r, 1.2, 1e-12);
    EXPECT_NEAR(g, 0.0, 1e-12);
}

TEST(VideoEncoder, ColourSpacesSelectTheirLumaWeightsAndChromaRowsFollowThem)
{
    VideoEncoder encoder(10, EncoderRangeLegal);
    // The default colour space id is 100, with BT.709 weights.
    EXPECT_EQ(encoder.getColorSpace(), 100);
    const struct {
        int colorSpace;
        double kr, kg, kb;
    } cases[] = {{0, 0.2126, 0.7152, 0.0722}, {1, 0.2627, 0.678, 0.0593},  {5, 0.2627, 0.678, 0.0593},
                 {6, 0.2627, 0.678, 0.0593},  {15, 0.2627, 0.678, 0.0593}, {16, 0.2627, 0.678, 0.0593}};
    // Ids 1, 5, 6, 15 and 16 all give the BT.2020 weights. The chroma rows are (B − Y)/(2(1 − kb))
    // and (R − Y)/(2(1 − kr)) written out per channel. For BT.709 the Cb red entry is
    // −0.2126/1.8556 ≈ −0.1146.
    for (const auto& c : cases) {
        ASSERT_EQ(encoder.setColorSpace(c.colorSpace), 0);
        const double* m = encoder.getMatrix();
        EXPECT_EQ(m[0], c.kr);
        EXPECT_EQ(m[1], c.kg);
        EXPECT_EQ(m[2], c.kb);
        const double cbScale = 2.0 * (1.0 - c.kb);
        const double crScale = 2.0 * (1.0 - c.kr);
        const double expected[6] = {-c.kr / cbScale,        -c.kg / cbScale, (1.0 - c.kb) / cbScale,
                                    (1.0 - c.kr) / crScale, -c.kg / crScale, -c.kb / crScale};
        for (int n = 0; n < 6; ++n) {
            EXPECT_NEAR(m[3 + n], expected[n], 1e-15) << c.colorSpace << " entry " << 3 + n;
        }
    }
    // P3 has no coefficients of its own: the id is kept, the matrix too.
    EXPECT_EQ(encoder.setColorSpace(2), 3);
    EXPECT_EQ(encoder.getColorSpace(), 2);
    EXPECT_EQ(encoder.getMatrix()[0], 0.2627);

    // The second row is twice the first, so the matrix has no inverse.
    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    const double inverseBefore = encoder.getInverseMatrix()[0];
    // The singular matrix is refused with 3, yet the colour space id still becomes 12; the inverse
    // matrix keeps its old value.
    EXPECT_EQ(encoder.setMatrix(singular), 3);
    EXPECT_EQ(encoder.getColorSpace(), 12);
    EXPECT_EQ(encoder.getInverseMatrix()[0], inverseBefore);
    // resetMatrix returns to id 100 and the BT.709 weights.
    encoder.resetMatrix();
    EXPECT_EQ(encoder.getColorSpace(), 100);
    EXPECT_EQ(encoder.getMatrix()[0], 0.2126);
}

TEST(VideoEncoder, FixedPointMatrixOfLegalBt709)
{
    const VideoEncoder encoder(10, EncoderRangeLegal);
    int32_t coefficients[10];
    int32_t offsets[3];
    // For the luma row: 876·0.2126 = 186.2 rounds to 186, and 876·0.7152 = 626.5 rounds to 627.
    // For the first Cb entry: 896·(−0.1146) = −102.7 rounds to −103.
    encoder.getFixedPointMatrix(coefficients, offsets, 1023, 1024);
    // round(876 * K) for the luma row, round(896 * row) for the chroma rows.
    const int32_t expected[10] = {186, 627, 63, -103, -345, 448, 448, -407, -41, 10};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(coefficients[n], expected[n]) << n;
    }
    EXPECT_EQ(offsets[0], 64);
    EXPECT_EQ(offsets[1], 512);
    EXPECT_EQ(offsets[2], 512);

    // A caller-given matrix keeps the luma gain on the diagonal and the luma offset everywhere.
    VideoEncoder custom(10, EncoderRangeLegal);
    const double scaled[9] = {1, 0, 0, 0, 0.5, 0, 0, 0, 0.25};
    ASSERT_EQ(custom.setMatrix(scaled), 0);
    custom.getFixedPointMatrix(coefficients, offsets, 1023, 1024);
    EXPECT_EQ(coefficients[0], 876);
    EXPECT_EQ(coefficients[4], 876);
    EXPECT_EQ(coefficients[8], 876);
    // With a caller-given matrix the chroma offsets are 64, not 512.
    EXPECT_EQ(offsets[1], 64);
    EXPECT_EQ(offsets[2], 64);
}

TEST(YcbcrConversion, NormalisedMatricesOffsetsAndRangesForTheBufferConversion)
{
    YcbcrConversionEncoder state;
    // true maps colour space 2 to BT.709; the P3 lines below show the effect.
    ASSERT_EQ(initVideoEncoderForYcbcr(&state, true), 0);
    double m[9];
    double off[3];
    ASSERT_EQ(getRgbToYcbcrMatrix(&state, m, off, 10, 0), 0);
    for (int c = 0; c < 3; ++c) {
        // Normalised matrices divide code scales by the maximum code, here 1023 at 10 bits, so the
        // luma row is K·876/1023.
        EXPECT_NEAR(m[c], kBt709Luma[c] * 876.0 / 1023.0, 1e-15);
    }
    EXPECT_EQ(off[0], 64.0 / 1023.0);
    EXPECT_EQ(off[1], 0.5);
    EXPECT_EQ(off[2], 0.5);

    // P3 maps to BT.709 with the flag and is refused without it.
    double p3[9];
    ASSERT_EQ(getRgbToYcbcrMatrix(&state, p3, off, 10, 2), 0);
    EXPECT_EQ(p3[0], m[0]);
    YcbcrConversionEncoder unmapped;
    ASSERT_EQ(initVideoEncoderForYcbcr(&unmapped, false), 0);
    // Without the mapping flag, colour space 2 is refused with 3, as are bit depth 7 and a null
    // state.
    EXPECT_EQ(getRgbToYcbcrMatrix(&unmapped, p3, off, 10, 2), 3);
    EXPECT_EQ(getRgbToYcbcrMatrix(&state, p3, off, 7, 0), 3);
    EXPECT_EQ(getRgbToYcbcrMatrix(nullptr, p3, off, 10, 0), 3);

    // RGB through the forward and the inverse matrix comes back.
    double inverse[9];
    double inverseOffsets[3];
    ASSERT_EQ(getRgbToYcbcrMatrix(&state, m, off, 12, 1), 0);
    ASSERT_EQ(getYcbcrToRgbMatrix(&state, inverse, inverseOffsets, 12, 1), 0);
    // Inverse offsets are the negated forward offsets, added before the multiply, as the loop
    // below does.
    EXPECT_EQ(inverseOffsets[1], -0.5);
    const double rgb[3] = {0.8, 0.3, 0.1};
    double ycbcr[3];
    for (int row = 0; row < 3; ++row) {
        ycbcr[row] = m[3 * row] * rgb[0] + m[3 * row + 1] * rgb[1] + m[3 * row + 2] * rgb[2] + off[row];
    }
    for (int row = 0; row < 3; ++row) {
        const double back = inverse[3 * row] * (ycbcr[0] + inverseOffsets[0]) +
                            inverse[3 * row + 1] * (ycbcr[1] + inverseOffsets[1]) +
                            inverse[3 * row + 2] * (ycbcr[2] + inverseOffsets[2]);
        EXPECT_NEAR(back, rgb[row], 1e-12);
    }

    double minimum[3];
    double maximum[3];
    // The signal range is normalised the same way: 64/1023 to 940/1023 for luma and up to 960/1023
    // for chroma.
    ASSERT_EQ(getYcbcrSignalRange(&state, minimum, maximum, 10), 0);
    EXPECT_EQ(minimum[1], 64.0 / 1023.0);
    EXPECT_EQ(maximum[0], 940.0 / 1023.0);
    EXPECT_EQ(maximum[2], 960.0 / 1023.0);
}

TEST(FitLut3dGainOffset, MapsTheInputRangeOntoTheReferenceRange)
{
    double gain = 0.0;
    double offset = 0.0;
    fitLut3dGainOffset(identityLutFunc3D, &gain, &offset, 0.0, 1.0, 0.1, 0.9);
    // The identity over [0, 1] needs y = 0.8x + 0.1 to land on [0.1, 0.9].
    EXPECT_NEAR(gain, 0.8, 1e-15);
    EXPECT_NEAR(offset, 0.1, 1e-15);
    fitLut3dGainOffset(identityLutFunc3D, &gain, &offset, 0.5, 0.5, 0.1, 0.9);
    // An empty input range (0.5 to 0.5) yields gain 1 and offset 0.
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(offset, 0.0);

    // The smallest channel at the low end, the largest at the high end.
    const PowerFunc square(2.0);
    const LutAdapter f(&identityLutFunc, &square, &identityLutFunc);
    fitLut3dGainOffset(f, &gain, &offset, 0.5, 0.8, 0.0, 1.0);
    // At 0.5 the squared green channel gives the smallest output, 0.25; at 0.8 the largest is 0.8.
    // Hence gain = 1/(0.8 − 0.25) ≈ 1.818 and offset = −0.25·gain ≈ −0.455.
    EXPECT_NEAR(gain, 1.0 / (0.8 - 0.25), 1e-12);
    EXPECT_NEAR(offset, -0.25 * gain, 1e-12);
}

TEST(LutAdapter, EachChannelThroughItsOwnFunction)
{
    const PowerFunc square(2.0);
    const PowerFunc cube(3.0);
    LutAdapter adapter;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // A default adapter passes each channel through unchanged.
    adapter.evaluate(&r, &g, &b, 0.5, 0.25, 0.125);
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(b, 0.125);

    const LutFuncTriple triple(&square, &cube, &identityLutFunc);
    adapter.setFromTriple(triple);
    adapter.evaluate(&r, &g, &b, 0.5, 0.5, 0.5);
    EXPECT_EQ(r, 0.25);
    EXPECT_EQ(g, 0.125);
    EXPECT_EQ(b, 0.5);

    // Index 2 is taken; 3 and −1 are ignored, so getFunction(3) is null.
    adapter.setFunction(2, &square);
    adapter.setFunction(3, &cube);
    adapter.setFunction(-1, &cube);
    EXPECT_EQ(adapter.getFunction(2), &square);
    EXPECT_EQ(adapter.getFunction(3), nullptr);
    // Built from one function, the adapter applies it to all three channels: 0.5³ = 0.125.
    const LutAdapter shared(&cube);
    shared.evaluate(&r, &g, &b, 0.5, 0.5, 0.5);
    EXPECT_EQ(r, 0.125);
    EXPECT_EQ(b, 0.125);
}

} // namespace
} // namespace camera_image_core
