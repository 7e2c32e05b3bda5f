/*
 * Derives the matrices of a named RGB colour space from its chromaticities and compares spaces by
 * identifier. getRgbToXyzMatrix underlies the luminance, Y'CbCr and conversion matrices;
 * getConversionMatrix combines the source matrix with the inverted target matrix and, when the
 * white points differ beyond the tolerance, a CAT02 adaptation between them. Name tests work on
 * the stored copy of the identifier.
 */
#include "colorSpace/cicSrcColorSpaceInfo.h"

#include "colorSpace/cicColorConstants.h"
#include "error/cicExceptions.h"
#include "math/cicMatrix3x3.h"

#include <cmath>
#include <cstring>

namespace camera_image_core {

namespace {

// White points closer than this in x and in y need no adaptation.
constexpr double kWhiteTolerance = 0.001;

// inverse(CAT02) * diag(cone(to) / cone(from)) * CAT02: XYZ under one white to XYZ under another.
void cat02Adaptation(const Chromaticity& from, const Chromaticity& to, double* out)
{
    double xyz[3];
    double coneFrom[3];
    double coneTo[3];
    // Both whites go through CAT02 into cone space; the per-cone ratios form the diagonal scaling.
    from.toXyz(xyz);
    multiplyMatrix3x3Vector(kCat02Matrix, &coneFrom[0], &coneFrom[1], &coneFrom[2], xyz[0], xyz[1], xyz[2]);
    to.toXyz(xyz);
    multiplyMatrix3x3Vector(kCat02Matrix, &coneTo[0], &coneTo[1], &coneTo[2], xyz[0], xyz[1], xyz[2]);
    const double gains[3] = {coneTo[0] / coneFrom[0], coneTo[1] / coneFrom[1], coneTo[2] / coneFrom[2]};
    double scale[9];
    diagonalMatrix3x3(gains, scale);
    double inverseCat02[9] = {};
    bool ok = false;
    invertMatrix3x3(kCat02Matrix, inverseCat02, &ok);
    // Applied right to left: CAT02 first, then the scaling, then the inverse.
    multiplyMatrix3x3(scale, kCat02Matrix, out);
    multiplyMatrix3x3(inverseCat02, out, out);
}

double roundToDecimals(double value, double factor)
{
    // Halves go away from zero; 0.71524 with factor 1000 gives 715.24, rounded to 715, so 0.715.
    return std::round(value * factor) / factor;
}

} // namespace

SrcColorSpaceInfo::SrcColorSpaceInfo(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                                     const Chromaticity& blue, const char* name)
    : m_white(white)
    , m_red(red)
    , m_green(green)
    , m_blue(blue)
{
    if (name != nullptr) {
        // Copies at most kMaximumNameLength characters; the array's extra zero-initialised byte
        // ends even a name of maximal length.
        std::strncpy(m_name, name, kMaximumNameLength);
    }
    if (white.getX() <= 0.0 || white.getY() <= 0.0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal white chromaticity");
    }
}

void SrcColorSpaceInfo::getRgbToXyzMatrix(double* out) const
{
    const Chromaticity* primaries[3] = {&m_red, &m_green, &m_blue};
    double p[9];
    // The columns of p are the primaries' x, y and z = 1 - x - y.
    for (int c = 0; c < 3; ++c) {
        p[c] = primaries[c]->getX();
        p[3 + c] = primaries[c]->getY();
        p[6 + c] = 1.0 - primaries[c]->getX() - primaries[c]->getY();
    }
    double whiteXyz[3];
    m_white.toXyz(whiteXyz);
    double inverse[9] = {};
    bool ok = false;
    invertMatrix3x3(p, inverse, &ok);
    double s[3];
    // Solving p * s = white gives per-primary scales, so out = p * diag(s) maps RGB (1, 1, 1) to
    // the white's XYZ.
    multiplyMatrix3x3Vector(inverse, &s[0], &s[1], &s[2], whiteXyz[0], whiteXyz[1], whiteXyz[2]);
    double scale[9];
    diagonalMatrix3x3(s, scale);
    multiplyMatrix3x3(p, scale, out);
}

void SrcColorSpaceInfo::getConversionMatrix(const SrcColorSpaceInfo& target, double* out) const
{
    // Only identifiers are compared, so two spaces with equal names but different chromaticities
    // get the identity.
    if (isSame(target)) {
        copyMatrix3x3(kIdentityMatrix3x3, out);
        return;
    }
    double source[9];
    double targetMatrix[9];
    double toTarget[9] = {};
    bool ok = false;
    getRgbToXyzMatrix(source);
    target.getRgbToXyzMatrix(targetMatrix);
    invertMatrix3x3(targetMatrix, toTarget, &ok);
    const Chromaticity& targetWhite = *target.getWhite();
    // Adapts only when x or y differs by more than 0.001; the result is inverse(target) *
    // adaptation * source.
    if (std::fabs(m_white.getX() - targetWhite.getX()) > kWhiteTolerance ||
        std::fabs(m_white.getY() - targetWhite.getY()) > kWhiteTolerance) {
        double adaptation[9];
        cat02Adaptation(m_white, targetWhite, adaptation);
        multiplyMatrix3x3(toTarget, adaptation, toTarget);
    }
    multiplyMatrix3x3(toTarget, source, out);
}

void SrcColorSpaceInfo::getLuminanceMatrix(double* out) const
{
    getRgbToXyzMatrix(out);
    for (int c = 0; c < 3; ++c) {
        // The Y row of RGB-to-XYZ is copied over the first and third rows.
        out[c] = out[3 + c];
        out[6 + c] = out[3 + c];
    }
}

void SrcColorSpaceInfo::getRgbToYCbCrMatrix(double* out, int decimals) const
{
    double xyz[9];
    getRgbToXyzMatrix(xyz);
    const double kr = xyz[3];
    const double kg = xyz[4];
    const double kb = xyz[5];
    // With Kr 0.2126 and Kb 0.0722, cbScale is 1.8556 and crScale 1.5748, so Cb and Cr each span
    // -0.5 to 0.5.
    const double cbScale = 2.0 * (1.0 - kb);
    const double crScale = 2.0 * (1.0 - kr);
    const double matrix[9] = {kr, kg, kb, -kr / cbScale, -kg / cbScale, 0.5, 0.5, -kg / crScale, -kb / crScale};
    copyMatrix3x3(matrix, out);
    if (decimals <= 0) {
        return;
    }
    const double factor = std::pow(10.0, decimals);
    for (int n = 0; n < 9; ++n) {
        out[n] = roundToDecimals(out[n], factor);
    }
    // Equals 1 - Kr - Kb after rounding, so the luma row sums to 1; rounded 0.213 and 0.072 leave
    // a green weight of 0.715.
    out[1] = 1.0 - (out[0] + out[1] + out[2]) + out[1];
}

bool SrcColorSpaceInfo::isSame(const SrcColorSpaceInfo& other) const
{
    return std::strcmp(m_name, other.m_name) == 0;
}

bool SrcColorSpaceInfo::isDifferent(const SrcColorSpaceInfo& other) const
{
    return !isSame(other);
}

const char* SrcColorSpaceInfo::nameFrom(size_t offset) const
{
    // An offset equal to the length yields the empty string; one beyond it yields null.
    return offset <= getNameLength() ? m_name + offset : nullptr;
}

bool SrcColorSpaceInfo::hasName(const char* text, size_t offset) const
{
    const char* name = nameFrom(offset);
    return text != nullptr && name != nullptr && std::strcmp(text, name) == 0;
}

bool SrcColorSpaceInfo::nameIsPrefixOf(const char* text, size_t offset) const
{
    const char* name = nameFrom(offset);
    // strncmp stops at the end of a shorter text instead of reading past it.
    return text != nullptr && name != nullptr && std::strncmp(name, text, std::strlen(name)) == 0;
}

size_t SrcColorSpaceInfo::getNameLength() const
{
    return std::strlen(m_name);
}

double SrcColorSpaceInfo::getGamutArea() const
{
    // Shoelace formula over the primaries: (1,0), (0,1), (0,0) gives 0.5.
    return 0.5 * std::fabs((m_red.getX() - m_green.getX()) * (m_red.getY() - m_blue.getY()) -
                           (m_red.getY() - m_green.getY()) * (m_red.getX() - m_blue.getX()));
}

} // namespace camera_image_core
