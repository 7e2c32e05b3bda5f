/*
 * Pins the Telu3 and Telu4 tone curves and the stand-alone Telu4 encode and decode functions to
 * fixed numbers. Each test builds a curve from a shared parameter set and an exposure index,
 * optionally moves it with setters, and compares evaluate, inverse and the getters. The checks
 * cover values at chosen indices, the fallback to the nominal speed for indices below one,
 * continuity at segment joins, round trips across the code range, scene-linear scaling and the
 * text dump.
 */
#include "lutFunc/cicTelu3.h"
#include "lutFunc/cicTelu4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

// The stand-alone Telu4 constants: toe code 95/1023 and the linear value at code 0.
constexpr double kStandAloneToe = 95.0 / 1023.0;
constexpr double kStandAloneToeLinear = -0.01805699611991131;

// count codes evenly over [lo, hi].
std::vector<double> codesBetween(double lo, double hi, int count)
{
    std::vector<double> codes;
    for (int i = 0; i < count; ++i) {
        // Multiplying by i before dividing keeps both ends exact: codesBetween(0, 1, 1024) gives
        // 0, 1/1023, ..., 1.
        codes.push_back(lo + (hi - lo) * i / (count - 1));
    }
    return codes;
}

TEST(Telu3, MaxValueFollowsTheExposureIndexAndRollsOffOnlyAbove1)
{
    const struct {
        double exposureIndex;
        double maxValue;
    } cases[] = {{400.0, 0.8968}, {800.0, 0.9539}, {1600.0, 1.0054}};
    for (const auto& c : cases) {
        const Telu3 curve(telu3ParamsGray010, c.exposureIndex);
        EXPECT_NEAR(curve.getMaxValue(), c.maxValue, 5e-5) << c.exposureIndex;
        // Black encodes to about the encoding black at every index.
        EXPECT_NEAR(curve.evaluate(telu3ParamsGray010.blackSignal), 0.0928, 1e-4) << c.exposureIndex;
        EXPECT_NEAR(curve.encodeAboveBlack(0.0), 0.0928, 1e-4) << c.exposureIndex;
        // Raw 0 lies below blackSignal, about 0.0039, so like -1 it encodes to 0.
        EXPECT_EQ(curve.evaluate(0.0), 0.0) << "negative raw code";
        EXPECT_EQ(curve.evaluate(-1.0), 0.0);
    }
    // At 800, raw 1.0 reaches the maximum code itself, while at 1600 the roll-off above 1 brings
    // it to exactly 1.0.
    EXPECT_EQ(Telu3(telu3ParamsGray010, 800.0).evaluate(1.0), Telu3(telu3ParamsGray010, 800.0).getMaxValue());
    EXPECT_EQ(Telu3(telu3ParamsGray010, 1600.0).evaluate(1.0), 1.0);
}

TEST(Telu3, IndexZeroAndIndicesBelowOneBuildTheCurveAtTheNominalSpeed)
{
    const Telu3 nominal(telu3ParamsGray010, 400.0);
    for (const double index : {0.0, 0.5, 0.999, -3.0}) {
        const Telu3 curve(telu3ParamsGray010, index);
        EXPECT_EQ(curve.getExposureGain(), 1.0) << index;
        EXPECT_EQ(curve.getEncodingGain(), telu3ParamsGray010.encodingGain) << index;
        // Equal dumps show that the whole curve state, parameters and derived values, matches the
        // index-400 build.
        EXPECT_EQ(curve.dump("|"), nominal.dump("|")) << index;
        EXPECT_TRUE(std::isfinite(curve.inverse(0.5))) << index;
    }
}

TEST(Telu3, SetExposureIndexReportsChangesOnly)
{
    Telu3 curve(telu3ParamsGray010, 800.0);
    const std::string before = curve.dump("|");
    EXPECT_FALSE(curve.setExposureIndex(800.0));
    // Indices below one and NaN are ignored and report no change, just like repeating 800.
    EXPECT_FALSE(curve.setExposureIndex(0.5));
    EXPECT_FALSE(curve.setExposureIndex(std::nan("")));
    EXPECT_EQ(curve.dump("|"), before);
    EXPECT_TRUE(curve.setExposureIndex(1600.0));
    // 1600 is two stops over the nominal 400: the gain is 1600 / 400 = 4, and the grey signal
    // shrinks by the same factor.
    EXPECT_EQ(curve.getExposureGain(), 4.0);
    EXPECT_EQ(curve.getGraySignal(), telu3ParamsGray010.graySignal / 4.0);
    // Two stops above nominal: the gain falls by 2 * 0.11/3 of its value.
    EXPECT_NEAR(curve.getEncodingGain(), telu3ParamsGray010.encodingGain * (1.0 - 0.22 / 3.0), 1e-15);
}

TEST(Telu3, ContinuousAtTheCutPointAndAtTheStartOfTheRollOff)
{
    const Telu3 curve(telu3ParamsGray010, 1600.0);
    const Telu3Params& p = telu3ParamsGray010;
    // The cut point mapped back to raw input: its offset from the black offset, scaled by the grey
    // signal, plus the black signal.
    const double cut = (p.cutPoint - curve.getBlackOffset()) * curve.getGraySignal() + p.blackSignal;
    const double rollOff = curve.inverse(0.8);
    EXPECT_NEAR(curve.evaluate(rollOff), 0.8, 1e-12);
    for (const double x : {cut, rollOff}) {
        // Sampling 1e-12 either side and allowing only 1e-8 catches any jump at the joins.
        EXPECT_NEAR(curve.evaluate(x - 1e-12), curve.evaluate(x + 1e-12), 1e-8) << x;
    }
}

TEST(Telu3, DecodeInvertsEncodeOverTheWholeCodeRange)
{
    for (const double index : {400.0, 800.0, 1600.0, 3200.0}) {
        const Telu3 curve(telu3ParamsGray010, index);
        // Above 0.8 a rolled-off curve is inverted approximately.
        const double tolerance = curve.getMaxValue() > 1.0 ? 1e-4 : 1e-12;
        for (const double code : codesBetween(0.0, 1.0, 1024)) {
            EXPECT_NEAR(curve.evaluate(curve.inverse(code)), code, code > 0.8 ? tolerance : 1e-12)
                << index << " " << code;
        }
    }
    // Codes below 0 decode to raw 0.
    EXPECT_EQ(Telu3(telu3ParamsGray010, 400.0).inverse(-0.1), 0.0);
}

TEST(Telu3, SceneLinearPutsGreyAt018)
{
    Telu3 curve(telu3ParamsGray010, 800.0);
    // Raw grey is the grey signal above the black signal.
    const double grey = curve.getGraySignal() + telu3ParamsGray010.blackSignal;
    EXPECT_NEAR(curve.toSceneLinear(curve.evaluate(grey)), 0.18, 1e-12);
    // One stop over grey doubles scene-linear 0.18 to 0.36.
    EXPECT_NEAR(curve.toSceneLinear(curve.oneStopOverGrayCode()), 0.36, 1e-12);

    curve.setGraySignal(0.02);
    // The stored parameter becomes 0.02, but the active grey is 0.02 / 2 = 0.01 because index 800
    // is one stop over the nominal 400.
    EXPECT_EQ(curve.getGraySignal(), 0.01);
    EXPECT_EQ(curve.getParams().graySignal, 0.02);
    // The scene-linear scale stays that of the last exposure index: the old grey still gives 0.18.
    EXPECT_NEAR(curve.toSceneLinear(curve.evaluate(grey)), 0.18, 1e-12);
}

TEST(Telu3, DumpListsParametersAndDerivedValuesEndingInNul)
{
    const Telu3 curve(telu3ParamsGray010, 400.0);
    const std::string text = curve.dump(";");
    // Twenty significant digits.
    EXPECT_EQ(text.rfind("Param.nominalSpeed:400;Param.blackSignal:0.0039072041399776935577;Param.encodingGain:", 0),
              0u);
    const char* labels[] = {
        "Param.encodingOffset:", "Param.encodingBlack:", "Param.cutPoint:", ";ExposureGain:1;", "GraySignal:",
        "EncodingGain:",         "EncodingOffset:",      "BlackOffset:",    "LinSlope:",        "LinOffset:",
        ";MaxValue:0.89"};
    for (const char* label : labels) {
        EXPECT_NE(text.find(label), std::string::npos) << label;
    }
    // Case matters here: the derived value is written GraySignal, and no entry carries the
    // lowercase name.
    EXPECT_EQ(text.find("graySignal"), std::string::npos);
    ASSERT_FALSE(text.empty());
    // The string keeps a trailing NUL character, and the last entry before it has no separator
    // after it.
    EXPECT_EQ(text.back(), '\0');
    EXPECT_NE(text[text.size() - 2], ';');
}

TEST(Telu4, AtNominalSpeedLinearZeroIsTheToeCode)
{
    Telu4 curve(telu4Params, 800.0);
    EXPECT_EQ(curve.getExposureGain(), 1.0);
    // At the nominal speed, linear 0 encodes to toeConstant and decodes back exactly; scaled input
    // 64 is the same point.
    EXPECT_EQ(curve.evaluate(0.0), telu4Params.toeConstant);
    EXPECT_EQ(curve.evaluate(0.0), 0.09286412596702576);
    EXPECT_EQ(curve.inverse(telu4Params.toeConstant), 0.0);
    EXPECT_EQ(curve.encodeScaled(64.0), telu4Params.toeConstant);

    // Without a code offset everything at or below 1 lands on the floor.
    const Telu4 noOffset({800.0, 0.1, 0.0}, 800.0);
    EXPECT_DOUBLE_EQ(noOffset.evaluate(0.0), 0.1 - 6.0 / 14.0 * 0.9);
    // Inputs below the floor clamp, so -1 and 0 encode alike.
    EXPECT_EQ(noOffset.evaluate(-1.0), noOffset.evaluate(0.0));
}

TEST(Telu4, ExposureIndexBelowOneIsStoredWithoutChangingTheGain)
{
    Telu4 curve(telu4Params, 1600.0);
    // The setter keeps 0.5 as the index, but the gain stays 2.0 from 1600 and it reports no
    // change. Setting 1600 again is also no change, because the gain decides the result rather
    // than the stored index. Setting 400 gives 400 / 800 = 0.5.
    EXPECT_FALSE(curve.setExposureIndex(0.5));
    EXPECT_EQ(curve.getExposureGain(), 2.0);
    EXPECT_EQ(curve.getExposureIndex(), 0.5);
    EXPECT_FALSE(curve.setExposureIndex(1600.0));
    EXPECT_TRUE(curve.setExposureIndex(400.0));
    EXPECT_EQ(curve.getExposureGain(), 0.5);
}

TEST(Telu4, IndexZeroAndIndicesBelowOneBuildTheCurveAtTheNominalSpeed)
{
    for (const double index : {0.0, 0.5, -2.0}) {
        const Telu4 curve(telu4Params, index);
        // Unlike the setter, the constructor replaces an index below one with the nominal 800.
        EXPECT_EQ(curve.getExposureIndex(), 800.0) << index;
        EXPECT_EQ(curve.getExposureGain(), 1.0) << index;
        EXPECT_DOUBLE_EQ(curve.inverse(0.5), Telu4(telu4Params, 800.0).inverse(0.5)) << index;
    }
}

TEST(Telu4, CameraTypeSetsTheModeFactor)
{
    Telu4 curve(telu4Params, 1600.0);
    for (const int type : {2, 3, 4, 5, 8, 9}) {
        curve.setCameraType(type);
        // Types 2, 3, 4, 5, 8 and 9 multiply the exposure gain by the mode factor; the other types
        // leave it at 2.
        EXPECT_EQ(curve.getEffectiveGain(), 2.0 * 1.226053639846744) << type;
    }
    for (const int type : {0, 1, 6, 7, 10}) {
        curve.setCameraType(type);
        EXPECT_EQ(curve.getEffectiveGain(), 2.0) << type;
    }
}

TEST(Telu4, DecodeInvertsEncodeOverTheWholeRange)
{
    for (const double index : {200.0, 800.0, 3200.0}) {
        for (const int cameraType : {1, 3}) {
            Telu4 curve(telu4Params, index);
            curve.setCameraType(cameraType);
            for (const double x : codesBetween(0.0, 1.0, 1001)) {
                EXPECT_NEAR(curve.inverse(curve.evaluate(x)), x, 1e-12) << index << " " << x;
            }
            // Codes start at toeConstant, the image of linear 0, to match the linear range swept
            // above.
            for (const double code : codesBetween(telu4Params.toeConstant, 1.0, 1001)) {
                EXPECT_NEAR(curve.evaluate(curve.inverse(code)), code, 1e-12) << index << " " << code;
            }
        }
    }
}

TEST(Telu4StandAlone, SegmentsMeetAtCodeZeroAndAreInverseToEachOther)
{
    EXPECT_DOUBLE_EQ(telu4Decode(0.0), kStandAloneToeLinear);
    EXPECT_NEAR(telu4Encode(kStandAloneToeLinear), 0.0, 1e-16);
    // The two segments meet at code 0 without a jump.
    EXPECT_NEAR(telu4Decode(-1e-9), telu4Decode(1e-9), 1e-9);
    // Linear 0 is the exact toe 95/1023, not the single-precision toe of telu4Params.
    EXPECT_DOUBLE_EQ(telu4Encode(0.0), kStandAloneToe);
    EXPECT_NE(kStandAloneToe, telu4Params.toeConstant);
    EXPECT_DOUBLE_EQ(telu4Decode(-1.0), -0.1135972086105891 + kStandAloneToeLinear);
    // The 1501 codes step by 0.001 from -0.5 to 1, crossing the join at 0.
    for (const double code : codesBetween(-0.5, 1.0, 1501)) {
        EXPECT_NEAR(telu4Encode(telu4Decode(code)), code, 1e-12) << code;
    }
}

TEST(Telu4StandAlone, DecodeTableStartsAtTheToeLinearValue)
{
    std::vector<float> table(1024);
    const unsigned count = 1024;
    sampleTelu4DecodeTable(count, table.data());
    // Entry i samples code i / 1023, so entry 0 is the toe linear value rounded to float.
    EXPECT_EQ(table[0], static_cast<float>(kStandAloneToeLinear));
    for (unsigned i = 1; i < count; ++i) {
        const double expected = telu4Decode(i / 1023.0);
        // The tolerance scales with the magnitude to allow for single-precision rounding.
        EXPECT_NEAR(table[i], expected, 1e-7 * (1.0 + std::fabs(expected))) << i;
    }
}

} // namespace
} // namespace camera_image_core
