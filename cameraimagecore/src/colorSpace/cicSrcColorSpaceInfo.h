#pragma once

#include "colorSpace/cicChromaticity.h"
#include "lutFunc/cicLutFunc.h"

#include <cstddef>

namespace camera_image_core {

// A named RGB colour space: a white point, three primaries and an identifier. Derives the
// RGB-to-XYZ matrix, conversions to other spaces (with CAT02 adaptation between different white
// points), luminance weights and the R'G'B'-to-Y'CbCr matrix. Matrices are 9 doubles, row-major.
class SrcColorSpaceInfo {
public:
    static constexpr size_t kMaximumNameLength = 256;

    // Keeps at most kMaximumNameLength characters of name (null is empty). CicSignal 3 for a white
    // point with x <= 0 or y <= 0.
    SrcColorSpaceInfo(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                      const Chromaticity& blue, const char* name);
    virtual ~SrcColorSpaceInfo() = default;
    SrcColorSpaceInfo(const SrcColorSpaceInfo&) = delete;
    SrcColorSpaceInfo& operator=(const SrcColorSpaceInfo&) = delete;

    // Display signal to linear light; exact selects the exact curve where an approximation exists.
    virtual const LutFunc* getDecodingFunction(bool exact) const = 0;
    // Linear RGB of this space to linear RGB of target; the identity for the same identifier.
    virtual void getConversionMatrix(const SrcColorSpaceInfo& target, double* out) const;
    // Every row holds the luminance weights (Kr, Kg, Kb).
    virtual void getLuminanceMatrix(double* out) const;
    // Rows Y', Cb, Cr from this space's luminance weights. decimals > 0 rounds every entry to that
    // many decimals (halves away from zero) and then lets the luma row sum to exactly 1.
    virtual void getRgbToYCbCrMatrix(double* out, int decimals) const;
    // Same identifier.
    virtual bool isSame(const SrcColorSpaceInfo& other) const;
    virtual bool isDifferent(const SrcColorSpaceInfo& other) const;
    // text equals the identifier without its first offset characters.
    virtual bool hasName(const char* text, size_t offset) const;
    // text begins with the identifier without its first offset characters.
    virtual bool nameIsPrefixOf(const char* text, size_t offset) const;
    virtual void getRgbToXyzMatrix(double* out) const;

    const Chromaticity* getWhite() const { return &m_white; }
    const Chromaticity& getRed() const { return m_red; }
    const Chromaticity& getGreen() const { return m_green; }
    const Chromaticity& getBlue() const { return m_blue; }
    const char* getName() const { return m_name; }
    size_t getNameLength() const;
    // Area of the primaries' triangle in the xy plane.
    double getGamutArea() const;

private:
    // The identifier without its first offset characters; null when offset lies beyond its end.
    const char* nameFrom(size_t offset) const;

    Chromaticity m_white;
    Chromaticity m_red;
    Chromaticity m_green;
    Chromaticity m_blue;
    char m_name[kMaximumNameLength + 1] = {};
};

} // namespace camera_image_core
