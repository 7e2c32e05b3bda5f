#pragma once

namespace QuorImageSdkTransforms::Common {

// A colour space as the metadata names it: the texts of its primaries, white point and
// transfer curve. The texts are borrowed, never copied: they come from the fixed triples below
// or from the properties of a "colorSpace" element, which must outlive the triple. A null text
// compares like the empty text.
struct ColorSpaceTriple {
    const char* primaries;
    const char* whitePoint;
    const char* transferCurve;
};

// Byte-wise comparison of the three texts.
bool operator==(const ColorSpaceTriple& a, const ColorSpaceTriple& b);
// Lexicographic: primaries, then white point, then transfer curve.
bool operator<(const ColorSpaceTriple& a, const ColorSpaceTriple& b);

// The colour spaces the system knows by name; each returns a copy of one process-wide triple.
ColorSpaceTriple colorSpaceRuga3D65Telu3();
ColorSpaceTriple colorSpaceRuga4D65Telu4();
ColorSpaceTriple colorSpaceRuga3D65Linear();
ColorSpaceTriple colorSpaceRuga4D65Linear();
ColorSpaceTriple colorSpaceAp0D60Linear();
ColorSpaceTriple colorSpaceRec709D65Bt1886();
ColorSpaceTriple colorSpaceRec2020D65Bt1886();
ColorSpaceTriple colorSpaceRec2020D65Pq();
ColorSpaceTriple colorSpaceRec2020D65Hlg();
ColorSpaceTriple colorSpaceP3DciDci();
ColorSpaceTriple colorSpaceP3D65Dci();
ColorSpaceTriple colorSpaceP3D60Dci();
ColorSpaceTriple colorSpaceP3D65Pq();

} // namespace QuorImageSdkTransforms::Common
