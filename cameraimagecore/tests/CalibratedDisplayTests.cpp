/*
 * Tests the factory display calibration records and CalibratedDisplayColorSpace, which keeps its
 * own copy of a V3 calibration and encodes and decodes through the selected luminance level's
 * matrix and per-channel curves. A calibration must be set before encode or setLuminanceLevel,
 * otherwise ErrorCodeDataMissing is signalled. Refused input signals ErrorCodeIllegalValue, and
 * the tests pin down what survives each refusal: a bad curve shape keeps everything, a singular
 * matrix keeps the copy and curves but replaces the matrix, and a non-V3 record clears the
 * calibration.
 */
#include "ExpectCicSignal.h"
#include "colorSpace/cicCalibratedDisplayColorSpace.h"
#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicFactoryDisplayCalibrations.h"
#include "math/cicMatrix3x3.h"

#include <gtest/gtest.h>

#include <memory>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

// The reference dynamic_cast throws std::bad_cast if record 7 is not a DisplayCalibrationV3.
const DisplayCalibrationV3& display7()
{
    return dynamic_cast<const DisplayCalibrationV3&>(*getFactoryDisplayCalibration(7));
}

std::unique_ptr<CalibratedDisplayColorSpace> makeDisplay()
{
    // BT.709 primaries at D65 with gamma 2.2 and no calibration attached.
    return std::make_unique<CalibratedDisplayColorSpace>(kD65White, kBt709Primaries.red, kBt709Primaries.green,
                                                         kBt709Primaries.blue, EotfTypeGamma, 2.2, "calibrated");
}

void expectMatrix(const double* actual, const double* expected)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "entry " << i;
    }
}

// Feeds the same value to all three channels and keeps one result, so each channel's curve can be
// read on its own.
double encodeChannel(const CalibratedDisplayColorSpace& display, int channel, double x)
{
    double out[3];
    display.encode(&out[0], &out[1], &out[2], x, x, x);
    return out[channel];
}

double decodeChannel(const CalibratedDisplayColorSpace& display, int channel, double x)
{
    double out[3];
    display.decode(&out[0], &out[1], &out[2], x, x, x);
    return out[channel];
}

TEST(FactoryDisplayCalibrations, HoldTheFiveV2AndTheOneV3Record)
{
    // gammaCode is ten times the gamma in each case: 22 for 2.2 and 24 for 2.4.
    struct V2Case {
        int id;
        double matrix0;
        double matrix8;
        double gain[3];
        int gammaCode;
        double gamma;
    };
    const V2Case cases[] = {
        {2, 0.46003299951553345, 1.0033689737319946, {0.8048999905586243, 0.7558000087738037, 1.0}, 22, 2.2},
        {3, 0.27860363, 0.77383023, {0.8357311, 1.0, 0.5914518}, 22, 2.2},
        {4, 0.52188326, 0.9765299, {1.0, 1.0, 1.0}, 24, 2.4},
        {6, 0.4123908, 0.95053215, {1.0, 1.0, 1.0}, 24, 2.4},
        {8, 0.412391, 0.950532, {1.0, 1.0, 1.0}, 22, 2.2},
    };
    for (const V2Case& c : cases) {
        const auto* record = dynamic_cast<const DisplayCalibrationV2*>(getFactoryDisplayCalibration(c.id));
        ASSERT_NE(record, nullptr) << "display " << c.id;
        EXPECT_EQ(record->version, 2);
        EXPECT_EQ(record->displayId, c.id);
        EXPECT_EQ(record->dataType, DisplayCalibrationTypeV2);
        EXPECT_EQ(record->matrix[0], c.matrix0);
        EXPECT_EQ(record->matrix[8], c.matrix8);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(record->gain[i], c.gain[i]) << "display " << c.id;
            // A V2 record repeats its gamma value for all three channels.
            EXPECT_EQ(record->gamma[i], c.gamma) << "display " << c.id;
        }
        EXPECT_EQ(record->gammaCode, c.gammaCode);
    }
    const DisplayCalibrationV3& v3 = display7();
    // The V3 record reports version 10; its curves have 21 knots, and at each of the four levels
    // the last knot reaches the 4095 input and 255 output maxima.
    EXPECT_EQ(v3.version, 10);
    EXPECT_EQ(v3.dataType, DisplayCalibrationTypeV3);
    EXPECT_EQ(v3.pointCount, 21);
    EXPECT_EQ(v3.inputMaximum, 4095);
    EXPECT_EQ(v3.outputMaximum, 255);
    const int luminances[4] = {100, 180, 300, 500};
    for (int level = 0; level < 4; ++level) {
        EXPECT_EQ(v3.levels[level].luminance, luminances[level]);
        EXPECT_EQ(v3.levels[level].redInput[20], 4095);
        EXPECT_EQ(v3.levels[level].blueOutput[20], 255);
    }
    EXPECT_EQ(v3.levels[1].greenInput[19], 4072);
    EXPECT_EQ(v3.levels[2].matrix[8], 0.971074);
    EXPECT_EQ(v3.levels[3].blueInput[1], 3);
    // An id without a record returns a null pointer rather than signalling.
    for (int id : {0, 1, 5, 9}) {
        EXPECT_EQ(getFactoryDisplayCalibration(id), nullptr) << "display " << id;
    }
}

TEST(CalibratedDisplayColorSpace, WithoutCalibrationIsAnIdentityThatCannotEncode)
{
    // Without a calibration, the matrix and both curve functions are identities and the nominal
    // luminance is 100.
    const auto display = makeDisplay();
    EXPECT_EQ(display->getCalibration(), nullptr);
    EXPECT_FALSE(display->isHdr());
    double m[9];
    display->getRgbToXyzMatrix(m);
    expectMatrix(m, kIdentityMatrix3x3);
    EXPECT_EQ(display->getEncodingFunction(1, true)->evaluate(0.3), 0.3);
    EXPECT_EQ(display->getDecodingFunction(false)->evaluate(0.3), 0.3);
    EXPECT_EQ(display->getNominalLuminance(), 100);
    expectCicSignal([&] { encodeChannel(*display, 0, 0.5); }, ErrorCodeDataMissing, "No calibration data available!");
    expectCicSignal([&] { display->setLuminanceLevel(0); }, ErrorCodeDataMissing, "No calibration data available!");
    // The HDR flag does not depend on a calibration.
    display->setHdr(true);
    EXPECT_TRUE(display->isHdr());
}

TEST(CalibratedDisplayColorSpace, RefusesRecordsOtherThanV3)
{
    const auto display = makeDisplay();
    // A V3 record is accepted first, so the refusal of the V2 record can be seen to clear it.
    display->setCalibration(&display7());
    expectCicSignal([&] { display->setCalibration(getFactoryDisplayCalibration(2)); }, ErrorCodeIllegalValue,
                    "Unknown calibration data type");
    EXPECT_EQ(display->getCalibration(), nullptr);
    // A null record is refused with the same message.
    expectCicSignal([&] { display->setCalibration(nullptr); }, ErrorCodeIllegalValue, "Unknown calibration data type");
}

TEST(CalibratedDisplayColorSpace, Display7EncodesThroughItsCurvesAndDecodesBack)
{
    const auto display = makeDisplay();
    display->setCalibration(&display7());
    EXPECT_DOUBLE_EQ(encodeChannel(*display, 0, 0.5), 0.7723101303247475);
    for (int c = 0; c < 3; ++c) {
        // Both ends of every channel's curve map exactly.
        EXPECT_EQ(encodeChannel(*display, c, 1.0), 1.0);
        EXPECT_EQ(encodeChannel(*display, c, 0.0), 0.0);
    }
    double m[9];
    display->getRgbToXyzMatrix(m);
    expectMatrix(m, display7().levels[0].matrix);

    const DisplayCalibrationLevel& level = display7().levels[0];
    const uint16_t* inputs[3] = {level.redInput, level.greenInput, level.blueInput};
    const uint8_t* outputs[3] = {level.redOutput, level.greenOutput, level.blueOutput};
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 21; ++i) {
            int first = 0;
            // Decoding a flat run of equal outputs returns the input of the first knot in that
            // run, so the expected value comes from the first knot with the same output.
            while (outputs[c][first] != outputs[c][i]) {
                ++first;
            }
            // Knot inputs are normalised by the 4095 input maximum.
            const double encoded = encodeChannel(*display, c, inputs[c][i] / 4095.0);
            EXPECT_NEAR(decodeChannel(*display, c, encoded), inputs[c][first] / 4095.0, 1e-12)
                << "channel " << c << " knot " << i;
        }
    }
}

TEST(CalibratedDisplayColorSpace, LuminanceLevelsSwitchMatrixAndCurves)
{
    const auto display = makeDisplay();
    display->setCalibration(&display7());
    display->setLuminanceLevel(1);
    EXPECT_EQ(display->getNominalLuminance(), 200);
    double m[9];
    display->getRgbToXyzMatrix(m);
    expectMatrix(m, display7().levels[1].matrix);
    // Level 1 red: 0.5 * 4095 lies between the knots 1270 (163) and 2092 (197).
    const double expected = (163.0 + (2047.5 - 1270.0) * (197.0 - 163.0) / (2092.0 - 1270.0)) / 255.0;
    EXPECT_NEAR(encodeChannel(*display, 0, 0.5), expected, 1e-12);
    // Index 4 is one past the four levels; both 4 and -1 are refused, and the level stays at 1.
    for (int index : {4, -1}) {
        expectCicSignal([&] { display->setLuminanceLevel(index); }, ErrorCodeIllegalValue, "Illegal luminance value!");
    }
    EXPECT_EQ(display->getLuminanceLevel(), 1);
    // A new calibration keeps the selected level.
    display->setCalibration(&display7());
    EXPECT_NEAR(encodeChannel(*display, 0, 0.5), expected, 1e-12);
}

TEST(CalibratedDisplayColorSpace, KeepsAPrivateCopyAndSharedCurvesOutliveIt)
{
    auto display = makeDisplay();
    auto record = std::make_unique<DisplayCalibrationV3>(display7());
    display->setCalibration(record.get());
    // The source record is destroyed right after setCalibration, so encoding afterwards shows that
    // the display holds its own copy.
    record.reset();
    EXPECT_DOUBLE_EQ(encodeChannel(*display, 0, 0.5), 0.7723101303247475);
    ASSERT_NE(display->getCalibration(), nullptr);
    EXPECT_NE(display->getCalibration(), getFactoryDisplayCalibration(7));
    EXPECT_EQ(display->getCalibration()->displayId, 7);

    // Curve objects taken from the display stay callable after the display is destroyed, and then
    // map 0.5 to 0.5.
    const auto encodeCurve = display->getEncodeCurve();
    const auto decodeCurve = display->getDecodeCurve();
    EXPECT_DOUBLE_EQ(encodeCurve->evaluate(0.5), 0.7723101303247475);
    display.reset();
    EXPECT_EQ(encodeCurve->evaluate(0.5), 0.5);
    EXPECT_EQ(decodeCurve->evaluate(0.5), 0.5);
}

TEST(CalibratedDisplayColorSpace, RefusesCurvesItCannotReadWithoutChangingAnything)
{
    const auto display = makeDisplay();
    display->setCalibration(&display7());
    struct BadShape {
        int pointCount;
        int inputMaximum;
        int outputMaximum;
    };
    // A count of 22 knots, zero knots, and a zero input or output maximum are each refused.
    for (const BadShape& shape :
         {BadShape{22, 4095, 255}, BadShape{0, 4095, 255}, BadShape{21, 0, 255}, BadShape{21, 4095, 0}}) {
        DisplayCalibrationV3 bad = display7();
        // Id 99 marks the refused copy, so reading 7 afterwards shows that the earlier copy stayed
        // in place.
        bad.displayId = 99;
        bad.pointCount = shape.pointCount;
        bad.inputMaximum = shape.inputMaximum;
        bad.outputMaximum = shape.outputMaximum;
        expectCicSignal([&] { display->setCalibration(&bad); }, ErrorCodeIllegalValue,
                        "Invalid calibration curve size or range");
        EXPECT_EQ(display->getCalibration()->displayId, 7);
        EXPECT_DOUBLE_EQ(encodeChannel(*display, 0, 0.5), 0.7723101303247475);
    }
}

TEST(CalibratedDisplayColorSpace, SingularMatrixLeavesTheInverseAtIdentityAndNothingDangling)
{
    // The second row is twice the first, so the determinant is zero.
    const double singular[9] = {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 0.0, 0.0, 1.0};
    const auto display = makeDisplay();
    display->setCalibration(&display7());
    {
        auto bad = std::make_unique<DisplayCalibrationV3>(display7());
        bad->displayId = 99;
        copyMatrix3x3(singular, bad->levels[0].matrix);
        expectCicSignal([&] { display->setCalibration(bad.get()); }, ErrorCodeIllegalValue, "Non invertible matrix!");
    }
    double m[9];
    // After the refusal the inverse reads as identity, while the forward matrix already holds the
    // singular one.
    display->getInverseRgbToXyzMatrix(m);
    expectMatrix(m, kIdentityMatrix3x3);
    display->getRgbToXyzMatrix(m);
    expectMatrix(m, singular);
    // The previous copy and its curves are still in place and readable.
    EXPECT_EQ(display->getCalibration()->displayId, 7);
    EXPECT_DOUBLE_EQ(encodeChannel(*display, 0, 0.5), 0.7723101303247475);
    EXPECT_NEAR(decodeChannel(*display, 0, 0.7723101303247475), 0.5, 1e-12);

    // A singular level selected later: level and matrix move on, the curves stay.
    DisplayCalibrationV3 withSingularLevel = display7();
    copyMatrix3x3(singular, withSingularLevel.levels[2].matrix);
    // Level 0 of this record stays invertible, so the record is accepted; only selecting level 2
    // fails.
    display->setCalibration(&withSingularLevel);
    expectCicSignal([&] { display->setLuminanceLevel(2); }, ErrorCodeIllegalValue, "Non invertible matrix!");
    // The level index becomes 2 despite the signal, and the inverse again reads as identity.
    EXPECT_EQ(display->getLuminanceLevel(), 2);
    display->getInverseRgbToXyzMatrix(m);
    expectMatrix(m, kIdentityMatrix3x3);
    EXPECT_DOUBLE_EQ(encodeChannel(*display, 0, 0.5), 0.7723101303247475);

    // Without an earlier calibration nothing is accepted.
    const auto fresh = makeDisplay();
    DisplayCalibrationV3 bad = display7();
    copyMatrix3x3(singular, bad.levels[0].matrix);
    // A fresh display keeps nothing from a refused record and still cannot encode.
    expectCicSignal([&] { fresh->setCalibration(&bad); }, ErrorCodeIllegalValue, "Non invertible matrix!");
    EXPECT_EQ(fresh->getCalibration(), nullptr);
    expectCicSignal([&] { encodeChannel(*fresh, 0, 0.5); }, ErrorCodeDataMissing, "No calibration data available!");
}

TEST(CalibratedDisplayColorSpace, ConversionsIntoItUseTheCalibratedMatrix)
{
    const auto display = makeDisplay();
    display->setCalibration(&display7());
    // A plain display space with the same white point and primaries as the calibrated display.
    const DisplayColorSpace source(kD65White, kBt709Primaries.red, kBt709Primaries.green, kBt709Primaries.blue,
                                   EotfTypeGamma, DisplayColorSpace::kGamma24, "test.bt709");
    double conversion[9];
    source.getConversionMatrix(*display, conversion);
    // Same white point: the conversion is inverse(calibrated) * source, so calibrated * it is source.
    double product[9];
    multiplyMatrix3x3(display7().levels[0].matrix, conversion, product);
    double sourceMatrix[9];
    source.getRgbToXyzMatrix(sourceMatrix);
    for (int i = 0; i < 9; ++i) {
        // The 1e-12 tolerance allows for rounding in the inverse and in the product.
        EXPECT_NEAR(product[i], sourceMatrix[i], 1e-12) << "entry " << i;
    }
}

} // namespace
} // namespace camera_image_core
