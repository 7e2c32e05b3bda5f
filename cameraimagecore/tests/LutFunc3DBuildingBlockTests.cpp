/*
 * Checks the 3D colour-transform building blocks through one shared path. Each test builds a
 * LutFunc3D stage, pushes an Rgb triple through evaluate3D, and compares the channels with
 * expectRgbNear. The stages covered are a bounded composite chain, a clamping matrix, a
 * colour-space conversion that only changes after update, a conversion with a fixed power
 * encoding, a cube blended with its input, a shared unshaper and a legacy look. Error paths run a
 * lambda through expectCicSignal together with the expected error code and message.
 */
#include "ExpectCicSignal.h"
#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicDisplayColorSpace.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "lutFunc3D/cicColorConversionFunc.h"
#include "lutFunc3D/cicColorSpaceConversionGammaOverride.h"
#include "lutFunc3D/cicLut3DWithIntensity.h"
#include "lutFunc3D/cicLutComposite3DSmall.h"
#include "lutFunc3D/cicMatrixLut.h"
#include "lutFunc3D/cicUnshaperForPreShapedSignal.h"
#include "lutFunc3D/cicZentaLegacyLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

// One colour as a value, so a stage's result can be built and compared like a literal.
struct Rgb {
    double r;
    double g;
    double b;
};

// Adapts the pointer-out evaluate interface to a value return. Because out is zero-initialised, a
// channel the stage leaves unwritten reads as 0.
Rgb evaluate3D(const LutFunc3D& f, const Rgb& in)
{
    Rgb out{};
    f.evaluate(&out.r, &out.g, &out.b, in.r, in.g, in.b);
    return out;
}

// Checks each channel on its own, and labels each failure with what so the failing case can be
// told apart.
void expectRgbNear(const Rgb& actual, const Rgb& expected, double tolerance, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// The result differs from another display built here only in gamma and name: it has D65 white,
// BT.709 primaries and a gamma transfer type. A conversion between two of them therefore isolates
// the transfer functions.
DisplayColorSpace bt709Display(double gamma, const char* name)
{
    return DisplayColorSpace(kD65White, kBt709Primaries.red, kBt709Primaries.green, kBt709Primaries.blue, EotfTypeGamma,
                             gamma, name);
}

// Each stage halves red only, so ten stages give red = 1.0 * 0.5^10 ≈ 0.000977 while green and
// blue pass through. The eleventh add must raise ErrorCodeValueOutOfRange and leave the count at
// 10.
TEST(LutComposite3DSmall, ChainsUpToTenStagesAndRefusesAnEleventh)
{
    const double halveRed[9] = {0.5, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    const MatrixLut stage(halveRed);
    LutComposite3DSmall chain;
    for (int i = 0; i < LutComposite3DSmall::kMaximumStages; ++i) {
        chain.add(&stage);
    }
    expectCicSignal([&] { chain.add(&stage); }, ErrorCodeValueOutOfRange,
                    "Exceed maximum number of LutFun3D transformations");
    EXPECT_EQ(chain.getCount(), 10);
    expectRgbNear(evaluate3D(chain, {1.0, 0.5, 0.25}), {std::pow(0.5, 10), 0.5, 0.25}, 1e-15, "ten stages");
    // After clear, the out-of-range values 1.5 and -0.5 come back exactly, so an empty chain
    // applies no clamping.
    chain.clear();
    expectRgbNear(evaluate3D(chain, {1.5, -0.5, 0.25}), {1.5, -0.5, 0.25}, 0.0, "cleared chain is the identity");
}

// Even the identity clamps: 1.2 becomes 1.0 and -0.1 becomes 0.0. With the row-major m, red =
// 0.5*0.2 + 0.5*0.4 = 0.3 and blue = 2*0.3 = 0.6, while 2*0.6 = 1.2 clamps to 1.0.
TEST(MatrixLut, MultipliesAndClampsEveryChannel)
{
    expectRgbNear(evaluate3D(MatrixLut(), {1.2, -0.1, 0.5}), {1.0, 0.0, 0.5}, 0.0, "identity");
    MatrixLut lut;
    const double m[9] = {0.5, 0.5, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 2.0};
    lut.setMatrix(m);
    expectRgbNear(evaluate3D(lut, {0.2, 0.4, 0.3}), {0.3, 0.4, 0.6}, 1e-15, "row sums");
    expectRgbNear(evaluate3D(lut, {0.2, 0.4, 0.6}), {0.3, 0.4, 1.0}, 1e-15, "clamped above");
}

TEST(ColorConversionFunc, IdentityUntilUpdateThenDecodeConvertEncode)
{
    const DisplayColorSpace source = bt709Display(DisplayColorSpace::kGamma24, "test.gamma24");
    const DisplayColorSpace target = bt709Display(2.2, "test.gamma22");
    ColorConversionFunc conversion(&source, &target);
    EXPECT_FALSE(conversion.isSameSpace());
    expectRgbNear(evaluate3D(conversion, {0.2, 0.3, 0.4}), {0.2, 0.3, 0.4}, 0.0, "before update");

    // From here each channel is decoded with power 2.4 and encoded with 1/2.2. For example,
    // 0.2^2.4 ≈ 0.0210 becomes ≈ 0.173.
    conversion.update(true);
    const auto expected = [](double v) { return std::pow(std::pow(v, DisplayColorSpace::kGamma24), 1.0 / 2.2); };
    const Rgb exact{expected(0.2), expected(0.3), expected(0.4)};
    expectRgbNear(evaluate3D(conversion, {0.2, 0.3, 0.4}), exact, 1e-9, "gamma 2.4 to gamma 2.2");

    // A gamma-2.2 display has no approximate encoding: the exact functions stay.
    expectCicSignal([&] { conversion.update(false); }, ErrorCodeIllegalValue,
                    "Colour space offers no transfer function");
    expectRgbNear(evaluate3D(conversion, {0.2, 0.3, 0.4}), exact, 1e-9, "after the refused update");

    // Pointing the target at the source makes the two spaces the same; a null source must be
    // refused at construction.
    conversion.setTarget(&source);
    EXPECT_TRUE(conversion.isSameSpace());
    expectCicSignal([&] { ColorConversionFunc(nullptr, &target); }, ErrorCodeIllegalValue,
                    "Colour conversion without a colour space");
}

// The signal is the display's own encoding of linear 0.18, so the expected pow(0.18, 1/2.4) holds
// only if the conversion decodes it back to 0.18 and then applies the plain power.
TEST(ColorSpaceConversionGammaOverride, EncodesWithAPlainPowerInsteadOfTheTargetEncoding)
{
    const DisplayColorSpace display = bt709Display(DisplayColorSpace::kGamma24, "test.gamma24");
    const ColorSpaceConversionGammaOverride conversion(&display, &display, 2.4);
    Rgb signal{};
    display.encode(&signal.r, &signal.g, &signal.b, 0.18, 0.18, 0.18);
    const double grey = std::pow(0.18, 1.0 / 2.4);
    expectRgbNear(evaluate3D(conversion, signal), {grey, grey, grey}, 1e-12, "linear 0.18");
}

// Eight interleaved triples fill a 2x2x2 cube with one constant colour, so the table's output does
// not depend on the input position.
std::vector<uint16_t> constantCube(uint16_t r, uint16_t g, uint16_t b)
{
    std::vector<uint16_t> cube;
    for (int i = 0; i < 8; ++i) {
        cube.insert(cube.end(), {r, g, b});
    }
    return cube;
}

TEST(Lut3DWithIntensity, BlendsTheCubeWithItsInput)
{
    // With size 0 there is no table, and the input passes through even at intensity 0.3.
    Lut3DWithIntensity empty(0);
    empty.setIntensity(0.3);
    expectRgbNear(evaluate3D(empty, {0.1, 0.2, 0.3}), {0.1, 0.2, 0.3}, 0.0, "no table");

    const std::vector<uint16_t> cube = constantCube(1000, 2000, 3000);
    // The expected 1000 -> 0.25, 2000 -> 0.5 and 3000 -> 0.75 imply that code 4000 maps to 1.0.
    Lut3DWithIntensity lut(2, cube, LutOrderInterleaved, 4000, 0);
    EXPECT_EQ(lut.getIntensity(), 1.0);
    expectRgbNear(evaluate3D(lut, {0.1, 0.2, 0.3}), {0.25, 0.5, 0.75}, 1e-15, "intensity 1");
    lut.setIntensity(0.0);
    expectRgbNear(evaluate3D(lut, {0.1, 0.2, 0.3}), {0.1, 0.2, 0.3}, 1e-15, "intensity 0");
    lut.setIntensity(0.5);
    // The result moves from input toward table by the intensity: red 0.1 + 0.5*(0.25 - 0.1) =
    // 0.175 and blue 0.3 + 0.5*(0.75 - 0.3) = 0.525.
    expectRgbNear(evaluate3D(lut, {0.1, 0.2, 0.3}), {0.175, 0.35, 0.525}, 1e-15, "intensity 0.5");
}

// The expected values describe a line through (0.0625, black) and (1, 1) with slope gain, extended
// below 0.0625 and clamped to [0, 1] afterwards. Input 0.0 gives black - 0.0625*gain, which is
// still positive. Input -1 lands below 0 and clamps to 0, and input 2 clamps to 1.
TEST(UnshaperForPreShapedSignal, MovesTheBlackLevelAndKeepsWhite)
{
    const UnshaperForPreShapedSignal& unshaper = getSharedTelu4Unshaper();
    const double black = 0.09286412512218964;
    const double gain = (1.0 - black) / (1.0 - 0.0625);
    expectRgbNear(evaluate3D(unshaper, {0.0625, 1.0, 0.0}), {black, 1.0, black - 0.0625 * gain}, 1e-15,
                  "black, white and below black");
    expectRgbNear(evaluate3D(unshaper, {-1.0, 2.0, 0.5}), {0.0, 1.0, (0.5 - 0.0625) * gain + black}, 1e-15, "clamped");
}

// The tone curve takes 0 to black and 1 to 1, and display.inverse encodes the matrix output.
TEST(ZentaLegacyLook, ToneCurveMatrixAndGammaEncoding)
{
    const ZentaLegacyLook look;
    const double black = 0.0012210012646391988;
    const Pfwl& display = sharedPfwl2725;
    // Black and white: every row of the legacy matrix sums to 1.
    const double encodedBlack = display.inverse(black);
    expectRgbNear(evaluate3D(look, {0.0, 0.0, 0.0}), {encodedBlack, encodedBlack, encodedBlack}, 1e-12, "black");
    expectRgbNear(evaluate3D(look, {1.0, 1.0, 1.0}), {1.0, 1.0, 1.0}, 1e-12, "white");
    // Pure red: red clips, green goes negative and clamps to 0, blue keeps a little red.
    const double blue = 0.010776 + (-0.122018 + 1.111242) * black;
    expectRgbNear(evaluate3D(look, {1.0, 0.0, 0.0}), {1.0, 0.0, display.inverse(blue)}, 1e-12, "red");
}

} // namespace
} // namespace camera_image_core
