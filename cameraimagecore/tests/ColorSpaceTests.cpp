/*
 * Tests the display colour-space registry and the colour maths built on it. ColorSpaces is checked
 * entry by entry against a table of index, identifier, peak luminance, EOTF type and gamma. Each
 * space's RGB-to-XYZ, luminance, conversion and Y'CbCr matrices are then compared with published
 * values and with each other using the 3x3 matrix helpers. Later tests cover transfer functions
 * chosen by EOTF type, constructor errors, ColorSpaceConversion's decode-convert-clamp-encode
 * path, and the ZentaLegacyView and TeluView special views.
 */
#include "ExpectCicSignal.h"
#include "cicIdentifierPrefixes.h"
#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicColorSpaces.h"
#include "colorSpace/cicDisplayColorSpace.h"
#include "colorSpace/cicTeluView.h"
#include "colorSpace/cicZentaLegacyView.h"
#include "lutFunc/cicL2PQ.h"
#include "lutFunc/cicPowerFunc.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "lutFunc3D/cicColorSpaceConversion.h"
#include "math/cicMatrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

// Identifiers are built from the domain constants plus a dot, so the table below does not repeat
// their text.
const std::string kDisplayPrefix = std::string(kDisplayDomain) + ".";
const std::string kMakerPrefix = std::string(kMakerDomain) + ".";

// Compares all nine entries of a row-major 3x3 matrix and names the failing entry; a tolerance of
// 0 demands exact equality.
void expectMatrixNear(const double* actual, const double* expected, double tolerance, const std::string& what)
{
    for (int n = 0; n < 9; ++n) {
        EXPECT_NEAR(actual[n], expected[n], tolerance) << what << " entry " << n;
    }
}

// m * (1, 1, 1).
void applyToWhite(const double* m, double* out)
{
    // Applying a matrix to (1, 1, 1) gives the image of RGB white, which is the vector of its row
    // sums.
    multiplyMatrix3x3Vector(m, &out[0], &out[1], &out[2], 1.0, 1.0, 1.0);
}

// One expected registry entry; gamma is 0 for EOTF types that are not a plain power.
struct RegistryCase {
    unsigned index;
    std::string name;
    int peakLuminance;
    EotfType type;
    double gamma;
};

// Indices 7 and 12 are gaps in the table, and 17 is the last entry; the test below checks that the
// gaps are empty.
std::vector<RegistryCase> registryCases()
{
    const std::string p = kDisplayPrefix;
    const std::string m = kMakerPrefix;
    return {
        {0, p + "colorspace.rec1886", 100, EotfTypeGamma, 2.4000000953674316},
        {1, p + "colorspace.rec2020.d65.gamma24", 100, EotfTypeGamma, 2.4000000953674316},
        {2, p + "colorspace.p3.dci.gamma26", 100, EotfTypeGamma, 2.5999999046325684},
        {3, p + "colorspace.p3.d65.gamma26", 100, EotfTypeGamma, 2.5999999046325684},
        {4, p + "colorspace.p3.d60.gamma26", 100, EotfTypeGamma, 2.5999999046325684},
        {5, p + "colorspace.rec2100.d65.pq", 1000, EotfTypePq, 0.0},
        {6, p + "colorspace.rec2100.d65.hlg", 1000, EotfTypeHlg, 0.0},
        {8, m + "vfoled.sdr", 300, EotfTypeGamma, 2.2},
        {9, m + "vfoled.hdr", 500, EotfTypeGamma, 2.2},
        {10, m + "colorspace.ruga3.d65.teluv3", 100, EotfTypeTelu3, 0.0},
        {11, m + "colorspace.ruga4.d65.teluv4", 100, EotfTypeTelu4, 0.0},
        {13, p + "colorspace.p3.d65.pq", 1000, EotfTypePq, 0.0},
        {14, m + kViewfinderModelWord + "tft.sdr", 100, EotfTypeGamma, 2.2},
        {15, p + "colorspace.rec2100.d65.pq.dw203", 1000, EotfTypePq, 0.0},
        {16, p + "colorspace.rec2100.d65.hlg.dw203", 1000, EotfTypeHlg, 0.0},
        {17, m + "vfoled.hdr.dw203", 500, EotfTypeGamma, 2.2},
    };
}

TEST(ColorSpaces, EntriesByIndexAndIdentifier)
{
    const ColorSpaces registry;
    for (const RegistryCase& c : registryCases()) {
        SCOPED_TRACE(c.name);
        const DisplayColorSpace* entry = registry.getColorSpace(c.index);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->getName(), c.name.c_str());
        EXPECT_STREQ(registry.getColorSpaceName(c.index), c.name.c_str());
        EXPECT_EQ(entry->getPeakLuminance(), c.peakLuminance);
        // HDR follows from the peak alone. For example, vfoled.hdr at 500 is HDR, while vfoled.sdr
        // at 300 is not.
        EXPECT_EQ(entry->isHdr(), c.peakLuminance > 400);
        EXPECT_EQ(entry->getEotfType(), c.type);
        // Gamma is compared exactly, so the table must hold the very double the registry stores.
        EXPECT_EQ(entry->getGamma(), c.gamma);
        EXPECT_EQ(registry.findIndexByName(c.name.c_str()), static_cast<ColorSpace>(c.index));
        EXPECT_EQ(registry.findByName(c.name.c_str()), entry);
        EXPECT_EQ(registry.indexOf(entry), static_cast<ColorSpace>(c.index));
    }
    // Gaps and indices past the end, up to the largest unsigned, give null for both the entry and
    // its name.
    for (const unsigned empty : {7U, 12U, 18U, 100U, 0xffffffffU}) {
        EXPECT_EQ(registry.getColorSpace(empty), nullptr) << empty;
        EXPECT_EQ(registry.getColorSpaceName(empty), nullptr) << empty;
    }
    // Identifiers match as a whole; a longer text only has one as its prefix.
    const std::string longer = registry.getColorSpaceName(5) + std::string(".dw203x");
    EXPECT_EQ(registry.findIndexByName(longer.c_str()), ColorSpaceNone);
    EXPECT_EQ(registry.findByName(longer.c_str()), nullptr);
    // With skip 0 the comparison starts at the first character of the stored identifier.
    EXPECT_TRUE(registry.getColorSpace(5)->nameIsPrefixOf(longer.c_str(), 0));
    // The stored identifier of entry 15 is longer than "org", so it cannot be a prefix of it.
    EXPECT_FALSE(registry.getColorSpace(15)->nameIsPrefixOf("org", 0));
    // A null name finds nothing rather than failing.
    EXPECT_EQ(registry.findIndexByName(nullptr), ColorSpaceNone);
    // indexOf matches by address, so the same entry taken from a second registry is not found.
    const ColorSpaces other;
    EXPECT_EQ(registry.indexOf(other.getColorSpace(0)), ColorSpaceNone);
    EXPECT_EQ(registry.indexOf(nullptr), ColorSpaceNone);
}

TEST(ColorSpaces, StoredNamesSkipTheCommonDisplayPrefix)
{
    const ColorSpaces registry;
    const DisplayColorSpace& rec1886 = *registry.getColorSpace(0);
    // sizeof counts the prefix array's terminating zero, hence the minus one, giving 29
    // characters.
    const size_t skip = sizeof(kDisplayColorSpaceNamePrefix) - 1;
    EXPECT_EQ(skip, 29U);
    // The second argument skips that many characters of the stored identifier, so "rec1886" is
    // compared with the tail of entry 0's identifier.
    EXPECT_TRUE(rec1886.hasName("rec1886", skip));
    EXPECT_TRUE(rec1886.nameIsPrefixOf("rec1886 and more", skip));
    EXPECT_FALSE(rec1886.hasName("rec188", skip));
    // Skipping the whole name leaves an empty tail that equals "". Skipping one character more
    // gives false rather than a match.
    EXPECT_TRUE(rec1886.hasName("", rec1886.getNameLength()));
    EXPECT_FALSE(rec1886.hasName("", rec1886.getNameLength() + 1));
    EXPECT_FALSE(rec1886.nameIsPrefixOf("", rec1886.getNameLength() + 1));
}

TEST(DisplayColorSpace, HdrMeansAPeakAbove400)
{
    const ColorSpaces registry;
    DisplayColorSpace& display = *registry.getColorSpace(8);
    // The boundary: a peak of 400 is not HDR and 401 is.
    display.setPeakLuminance(400);
    EXPECT_FALSE(display.isHdr());
    display.setPeakLuminance(401);
    EXPECT_TRUE(display.isHdr());
}

TEST(SrcColorSpaceInfo, RgbToXyzAndLuminanceMatricesOfTheStandardSpaces)
{
    const ColorSpaces registry;
    // Published RGB-to-XYZ matrices (to their printed precision).
    const struct {
        unsigned index;
        double matrix[9];
        double tolerance;
    } cases[] = {
        {0, {0.4123908, 0.3575843, 0.1804808, 0.2126390, 0.7151687, 0.0721923, 0.0193308, 0.1191948, 0.9505322}, 1e-7},
        {1, {0.636958, 0.144617, 0.168881, 0.262700, 0.677998, 0.059302, 0.0, 0.028073, 1.060985}, 1e-6},
        {2, {0.445170, 0.277134, 0.172283, 0.209492, 0.721595, 0.068913, 0.0, 0.047061, 0.907355}, 1e-6},
        {3, {0.486571, 0.265668, 0.198217, 0.228975, 0.691739, 0.079287, 0.0, 0.045113, 1.043944}, 1e-6},
    };
    for (const auto& c : cases) {
        double m[9];
        registry.getColorSpace(c.index)->getRgbToXyzMatrix(m);
        expectMatrixNear(m, c.matrix, c.tolerance, "RGB to XYZ of entry " + std::to_string(c.index));
    }
    // The luminance matrix repeats the Y row of the RGB-to-XYZ matrix in all three rows, here
    // giving the BT.2020 weights.
    double luminance[9];
    registry.getColorSpace(1)->getLuminanceMatrix(luminance);
    const double bt2020[9] = {0.2627, 0.678, 0.0593, 0.2627, 0.678, 0.0593, 0.2627, 0.678, 0.0593};
    expectMatrixNear(luminance, bt2020, 5e-6, "BT.2020 luminance");
}

TEST(SrcColorSpaceInfo, EveryRegisteredSpaceKeepsWhiteAndLuminance)
{
    const ColorSpaces registry;
    // For every entry, the RGB-to-XYZ matrix must send RGB white to the space's white point in
    // XYZ, and each luminance row must equal the Y row exactly.
    for (const RegistryCase& c : registryCases()) {
        SCOPED_TRACE(c.name);
        const DisplayColorSpace& space = *registry.getColorSpace(c.index);
        double xyz[9];
        double white[3];
        double expectedWhite[3];
        space.getRgbToXyzMatrix(xyz);
        applyToWhite(xyz, white);
        space.getWhite()->toXyz(expectedWhite);
        for (int n = 0; n < 3; ++n) {
            EXPECT_NEAR(white[n], expectedWhite[n], 1e-12);
        }
        double luminance[9];
        space.getLuminanceMatrix(luminance);
        for (int row = 0; row < 3; ++row) {
            for (int n = 0; n < 3; ++n) {
                EXPECT_EQ(luminance[3 * row + n], xyz[3 + n]);
            }
        }
        // To every other space: white stays white (CAT02 where the white points differ), and the
        // way back inverts the way there.
        for (const RegistryCase& t : registryCases()) {
            const DisplayColorSpace& target = *registry.getColorSpace(t.index);
            double there[9];
            double back[9];
            double roundTrip[9];
            space.getConversionMatrix(target, there);
            target.getConversionMatrix(space, back);
            // The two directions must multiply to the identity. Since they are inverses, this
            // holds whichever order the product takes.
            multiplyMatrix3x3(back, there, roundTrip);
            applyToWhite(there, white);
            for (int n = 0; n < 3; ++n) {
                EXPECT_NEAR(white[n], 1.0, 1e-12) << "towards " << t.name;
            }
            const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            expectMatrixNear(roundTrip, identity, 1e-12, "there and back to " + t.name);
        }
    }
}

TEST(SrcColorSpaceInfo, ConversionMatricesAdaptOnlyBetweenDifferentWhites)
{
    const ColorSpaces registry;
    const DisplayColorSpace& rec1886 = *registry.getColorSpace(0);
    double m[9];
    // Converting a space to itself must give the identity exactly.
    rec1886.getConversionMatrix(rec1886, m);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expectMatrixNear(m, identity, 0.0, "same identifier");

    // Published BT.709 to BT.2020 and P3-D65 to BT.2020 conversions.
    rec1886.getConversionMatrix(*registry.getColorSpace(1), m);
    const double bt709To2020[9] = {0.6274, 0.3293, 0.0433, 0.0691, 0.9195, 0.0114, 0.0164, 0.0880, 0.8956};
    expectMatrixNear(m, bt709To2020, 5e-5, "BT.709 to BT.2020");
    registry.getColorSpace(3)->getConversionMatrix(*registry.getColorSpace(1), m);
    const double p3To2020[9] = {0.753833, 0.198597,  0.047570, 0.045744, 0.941777,
                                0.012479, -0.001210, 0.017602, 0.983609};
    expectMatrixNear(m, p3To2020, 1e-6, "P3-D65 to BT.2020");

    // D60 to D65: without the adaptation, D60 white would not land on D65 white.
    const DisplayColorSpace& d60 = *registry.getColorSpace(4);
    const DisplayColorSpace& d65 = *registry.getColorSpace(3);
    double source[9];
    double target[9];
    double inverseTarget[9];
    bool ok = false;
    d60.getRgbToXyzMatrix(source);
    d65.getRgbToXyzMatrix(target);
    // ok reports whether the inverse exists, and the test stops here if it does not.
    invertMatrix3x3(target, inverseTarget, &ok);
    ASSERT_TRUE(ok);
    double unadapted[9];
    multiplyMatrix3x3(inverseTarget, source, unadapted);
    double white[3];
    applyToWhite(unadapted, white);
    EXPECT_GT(std::fabs(white[2] - 1.0), 0.01);
    d60.getConversionMatrix(d65, m);
    applyToWhite(m, white);
    for (int n = 0; n < 3; ++n) {
        EXPECT_NEAR(white[n], 1.0, 1e-12);
    }
}

TEST(SrcColorSpaceInfo, YcbcrMatrixRoundedToFourDecimals)
{
    const ColorSpaces registry;
    double m[9];
    // The second argument is the number of decimals kept. The rows are Y, Cb and Cr, so the Y row
    // sums to 1 and Cb and Cr reach 0.5 on blue and red.
    registry.getColorSpace(0)->getRgbToYCbCrMatrix(m, 4);
    const double expected[9] = {0.2126, 0.7152, 0.0722, -0.1146, -0.3854, 0.5, 0.5, -0.4542, -0.0458};
    expectMatrixNear(m, expected, 1e-15, "BT.709 Y'CbCr");
    EXPECT_DOUBLE_EQ(m[0] + m[1] + m[2], 1.0);

    // BT.2020: Kg rounds to 0.6780 and Kb to 0.0593; unrounded the rows follow the weights.
    registry.getColorSpace(1)->getRgbToYCbCrMatrix(m, 4);
    const double bt2020[9] = {0.2627, 0.678, 0.0593, -0.1396, -0.3604, 0.5, 0.5, -0.4598, -0.0402};
    expectMatrixNear(m, bt2020, 1e-15, "BT.2020 Y'CbCr");
    // With 0 decimals nothing is rounded. Y starts with Kr, taken from the XYZ matrix's Y row. The
    // Cb row starts with −Kr/(2(1−Kb)) and the Cr row ends with −Kb/(2(1−Kr)), all compared
    // exactly.
    registry.getColorSpace(1)->getRgbToYCbCrMatrix(m, 0);
    double xyz[9];
    registry.getColorSpace(1)->getRgbToXyzMatrix(xyz);
    EXPECT_EQ(m[0], xyz[3]);
    EXPECT_EQ(m[3], -xyz[3] / (2.0 * (1.0 - xyz[5])));
    EXPECT_EQ(m[8], -xyz[5] / (2.0 * (1.0 - xyz[3])));
}

TEST(DisplayColorSpace, TransferFunctionsByEotfType)
{
    const ColorSpaces registry;
    const DisplayColorSpace& rec1886 = *registry.getColorSpace(0);
    // With false, entry 0 decodes with the shared sharedPfwl2725 curve. With true, it decodes as a
    // plain power of its stored gamma, and its encoders mirror this through the inverse.
    EXPECT_EQ(rec1886.getDecodingFunction(false), &sharedPfwl2725);
    EXPECT_EQ(rec1886.getDecodingFunction(true)->evaluate(0.5), std::pow(0.5, 2.4000000953674316));
    EXPECT_EQ(rec1886.getEncodingFunction(0, false)->evaluate(0.3), sharedPfwl2725.inverse(0.3));
    EXPECT_NEAR(rec1886.getEncodingFunction(2, true)->evaluate(0.3), std::pow(0.3, 1.0 / 2.4000000953674316), 1e-15);
    EXPECT_EQ(registry.getColorSpace(2)->getDecodingFunction(false), &sharedPfwl30);

    // The panel entry has no shared curve: its encoder is null with false and x^(1/2.2) with true,
    // and its decoder with false is x^2.2.
    const DisplayColorSpace& panel = *registry.getColorSpace(8);
    EXPECT_EQ(panel.getEncodingFunction(0, false), nullptr);
    EXPECT_NEAR(panel.getEncodingFunction(0, true)->evaluate(0.5), std::pow(0.5, 1.0 / 2.2), 1e-15);
    EXPECT_EQ(panel.getDecodingFunction(false)->evaluate(0.5), std::pow(0.5, 2.2));
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // decode works channel by channel: 0.5 becomes 0.5^2.2, while 1 and 0 stay fixed.
    panel.decode(&r, &g, &b, 0.5, 1.0, 0.0);
    EXPECT_EQ(r, std::pow(0.5, 2.2));
    EXPECT_EQ(g, 1.0);

    // The PQ entry decodes with sharedPfwl36 when asked with true, and its red channel encodes
    // through sharedL2PQ. Decoding the encoded values must recover them to 1e-12.
    const DisplayColorSpace& pq = *registry.getColorSpace(5);
    EXPECT_EQ(pq.getDecodingFunction(true), &sharedPfwl36);
    EXPECT_EQ(pq.getEncodingFunction(1, true)->evaluate(0.4), sharedPfwl36.inverse(0.4));
    pq.encode(&r, &g, &b, 0.01, 0.1, 1.0);
    EXPECT_EQ(r, sharedL2PQ.evaluate(0.01));
    EXPECT_EQ(b, 1.0);
    pq.decode(&r, &g, &b, r, g, b);
    EXPECT_NEAR(r, 0.01, 1e-12);

    // HLG also decodes with sharedPfwl36 when asked with false. For these small inputs the encoded
    // values lie strictly between 0 and 1, and decoding returns the originals.
    const DisplayColorSpace& hlg = *registry.getColorSpace(6);
    EXPECT_EQ(hlg.getDecodingFunction(false), &sharedPfwl36);
    hlg.encode(&r, &g, &b, 0.02, 0.05, 0.08);
    EXPECT_GT(r, 0.0);
    EXPECT_LT(b, 1.0);
    hlg.decode(&r, &g, &b, r, g, b);
    EXPECT_NEAR(r, 0.02, 1e-12);
    EXPECT_NEAR(b, 0.08, 1e-12);

    // The log spaces have no display transfer functions.
    for (const unsigned index : {10U, 11U}) {
        const DisplayColorSpace& log = *registry.getColorSpace(index);
        // A log space asked for a decoder throws code 3, but asked for an encoder it returns null.
        // decode and encode themselves throw code 18.
        expectCicSignal([&] { log.getDecodingFunction(false); }, 3, "Unknown EOTF type");
        EXPECT_EQ(log.getEncodingFunction(0, true), nullptr);
        expectCicSignal([&] { log.decode(&r, &g, &b, 0.5, 0.5, 0.5); }, 18, "Display colour space has no decoder");
        expectCicSignal([&] { log.encode(&r, &g, &b, 0.5, 0.5, 0.5); }, 18, "Display colour space has no encoder");
    }
}

TEST(DisplayColorSpace, ConstructionErrorsAndTheGammaTable)
{
    const ColorPrimaries& p = kBt709Primaries;
    // The gamma-LUT EOTF needs the constructor that takes a table, so this one rejects it with
    // code 18. An EOTF value outside the enumeration gives code 3.
    expectCicSignal([&] { DisplayColorSpace(kD65White, p.red, p.green, p.blue, EotfTypeGammaLut, 2.2, "t"); }, 18,
                    "Use other constructor for this EOTF type");
    expectCicSignal([&] { DisplayColorSpace(kD65White, p.red, p.green, p.blue, static_cast<EotfType>(7), 2.2, "t"); },
                    3, "Unknown EOTF type");
    // A white point with a zero or negative chromaticity coordinate is rejected with code 3,
    // whatever the EOTF type.
    expectCicSignal(
        [&] {
            DisplayColorSpace({0.0, 0.3}, p.red, p.green, p.blue, EotfTypeGamma, 2.2, "t");
        },
        3, "Illegal white chromaticity");
    expectCicSignal(
        [&] {
            DisplayColorSpace({0.3, -0.1}, p.red, p.green, p.blue, EotfTypePq, 0.0, "t");
        },
        3, "Illegal white chromaticity");
    // The table constructor rejects a null table.
    expectCicSignal([&] { DisplayColorSpace(kD65White, p.red, p.green, p.blue, nullptr, "t"); }, 3,
                    "Unhandled gamma lut");

    // The space keeps the table pointer itself as its decoder and encodes with its inverse, so
    // 0.25 under PowerFunc(2.0) encodes to 0.5.
    const PowerFunc gammaTable(2.0);
    const DisplayColorSpace table(kD65White, p.red, p.green, p.blue, &gammaTable, "table");
    EXPECT_EQ(table.getEotfType(), EotfTypeGammaLut);
    EXPECT_EQ(table.getDecodingFunction(true), &gammaTable);
    EXPECT_EQ(table.getEncodingFunction(0, false)->evaluate(0.25), 0.5);

    // Names are cut to 256 characters.
    const std::string longName(300, 'n');
    const DisplayColorSpace named(kD65White, p.red, p.green, p.blue, EotfTypeGamma, 2.2, longName.c_str());
    EXPECT_EQ(named.getNameLength(), 256U);
    EXPECT_EQ(std::string(named.getName()), longName.substr(0, 256));
    // The area of the xy triangle of the BT.709 primaries is 0.5·|0.64·0.54 + 0.3·(−0.27) +
    // 0.15·(−0.27)| = 0.5·0.2241 = 0.11205.
    EXPECT_NEAR(named.getGamutArea(), 0.11205, 1e-15);
}

TEST(ColorSpaceConversion, DecodesConvertsClampsAndEncodes)
{
    const ColorSpaces registry;
    const DisplayColorSpace& rec1886 = *registry.getColorSpace(0);
    const DisplayColorSpace& rec2020 = *registry.getColorSpace(1);
    // Source and target are the same entry, so the conversion counts as same-space and values come
    // back unchanged to 1e-12.
    ColorSpaceConversion conversion(&rec1886, &rec1886);
    EXPECT_TRUE(conversion.isSameSpace());
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    conversion.evaluate(&r, &g, &b, 0.2, 0.5, 0.9);
    EXPECT_NEAR(r, 0.2, 1e-12);
    EXPECT_NEAR(b, 0.9, 1e-12);

    // BT.2020 green lies outside BT.709: red and blue clamp to 0.
    conversion.setSource(&rec2020);
    EXPECT_FALSE(conversion.isSameSpace());
    conversion.evaluate(&r, &g, &b, 0.0, 1.0, 0.0);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(g, 1.0);
    EXPECT_EQ(b, 0.0);
    // White stays white between the two spaces, so (1, 1, 1) keeps red at 1.
    conversion.evaluate(&r, &g, &b, 1.0, 1.0, 1.0);
    EXPECT_NEAR(r, 1.0, 1e-12);

    // Towards BT.2020 every BT.709 colour fits; the matrix is the source's conversion.
    conversion.setSource(&rec1886);
    conversion.setTarget(&rec2020);
    double expected[9];
    rec1886.getConversionMatrix(rec2020, expected);
    expectMatrixNear(conversion.getMatrix(), expected, 0.0, "conversion matrix");
    // Pure red decodes to linear (1, 0, 0), so its converted linear red is the matrix's first
    // entry. Raising the encoded red to the stored gamma must give that value.
    conversion.evaluate(&r, &g, &b, 1.0, 0.0, 0.0);
    const double linearRed = expected[0];
    EXPECT_NEAR(std::pow(r, 2.4000000953674316), linearRed, 1e-12);

    // A null space is rejected with CicSignal, both by the constructor and by setTarget.
    EXPECT_THROW(ColorSpaceConversion(nullptr, &rec1886), CicSignal);
    EXPECT_THROW(conversion.setTarget(nullptr), CicSignal);
}

TEST(ZentaLegacyView, ConvertsThroughBt709WithItsOwnMatrix)
{
    const ColorSpaces registry;
    ZentaLegacyView view;
    EXPECT_STREQ(view.getName(), "zenta_legacy_view");
    double m[9];
    // Towards Rec.1886 the matrix is kLegacyToBt709Matrix itself. Towards BT.2020 it is Rec.1886's
    // conversion to BT.2020 multiplied by that matrix, compared exactly.
    view.getConversionMatrix(*registry.getColorSpace(0), m);
    expectMatrixNear(m, kLegacyToBt709Matrix, 0.0, "to Rec.1886");
    double toBt2020[9];
    double expected[9];
    registry.getColorSpace(0)->getConversionMatrix(*registry.getColorSpace(1), toBt2020);
    multiplyMatrix3x3(toBt2020, kLegacyToBt709Matrix, expected);
    view.getConversionMatrix(*registry.getColorSpace(1), m);
    expectMatrixNear(m, expected, 0.0, "to BT.2020");

    // Every luminance row holds the BT.709 weights exactly.
    view.getLuminanceMatrix(m);
    const double luma[9] = {0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722};
    expectMatrixNear(m, luma, 0.0, "luminance");

    // One decoder serves both flag values. It maps 0 to a small positive value rather than 0, and
    // maps 1 to 1.
    const LutFunc* decode = view.getDecodingFunction(true);
    EXPECT_EQ(decode, view.getDecodingFunction(false));
    EXPECT_NEAR(decode->evaluate(0.0), 0.0012210012646391988, 1e-12);
    EXPECT_NEAR(decode->evaluate(1.0), 1.0, 1e-12);
}

TEST(TeluView, PassesItsSignalThrough)
{
    const ColorSpaces registry;
    const TeluView view;
    // isTeluView recognises the view object but not the registry's entry 11.
    EXPECT_TRUE(isTeluView(view));
    EXPECT_FALSE(isTeluView(*registry.getColorSpace(11)));
    EXPECT_EQ(view.getWhite()->getX(), 0.3333333432674408);
    // Decoding and encoding use the identity function, and the conversion to any space, PQ here,
    // is the identity matrix, so the signal passes through unchanged.
    EXPECT_EQ(view.getDecodingFunction(false), &identityLutFunc);
    EXPECT_EQ(view.getEncodingFunction(1, true), &identityLutFunc);
    double m[9];
    view.getConversionMatrix(*registry.getColorSpace(5), m);
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expectMatrixNear(m, identity, 0.0, "conversion");
    view.getLuminanceMatrix(m);
    // The middle luminance row's green weight is the BT.709 value 0.7152.
    EXPECT_EQ(m[7], 0.7152);
}

} // namespace
} // namespace camera_image_core
