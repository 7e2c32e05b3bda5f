/*
 * Compares colour-space triples by the characters of their texts and builds the fixed triples of
 * the named colour spaces. Both operators go through one helper that turns the three pointers into
 * string views. Each named triple is a function-local constant built from the metadata
 * vocabulary's values on its function's first call.
 */
#include "QuorImageSdkTransforms/Common/ColorSpaceTriple.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include <string_view>
#include <tuple>

namespace QuorImageSdkTransforms::Common {

namespace {

using namespace QuorImageSdk::Metadata;

// A null pointer becomes an empty view, so a triple with a null field and one with an empty text
// compare equal, and both sort before any non-empty text.
std::string_view textOf(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

// Packs the three views into a tuple so that the tuple's comparisons give the field-by-field
// order. Views compare characters, not addresses, so two triples holding equal texts at different
// addresses are equal.
auto textsOf(const ColorSpaceTriple& triple)
{
    return std::make_tuple(textOf(triple.primaries), textOf(triple.whitePoint), textOf(triple.transferCurve));
}

} // namespace

bool operator==(const ColorSpaceTriple& a, const ColorSpaceTriple& b)
{
    return textsOf(a) == textsOf(b);
}

bool operator<(const ColorSpaceTriple& a, const ColorSpaceTriple& b)
{
    // The tuple compares transfer curves only when primaries and white points are equal. For
    // example, Rec2020/D65/Bt1886 sorts before Rec2020/D65/Pq because only the third field
    // differs.
    return textsOf(a) < textsOf(b);
}

// The language builds the static once, even if several threads make the first call together. Later
// calls return a copy that shares its three text pointers.
ColorSpaceTriple colorSpaceRuga3D65Telu3()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRuga3(), metaValueWhitePointD65(),
                                         metaValueTransferCurveTelu3()};
    return triple;
}

ColorSpaceTriple colorSpaceRuga4D65Telu4()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRuga4(), metaValueWhitePointD65(),
                                         metaValueTransferCurveTelu4()};
    return triple;
}

ColorSpaceTriple colorSpaceRuga3D65Linear()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRuga3(), metaValueWhitePointD65(),
                                         metaValueTransferCurveLinear()};
    return triple;
}

ColorSpaceTriple colorSpaceRuga4D65Linear()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRuga4(), metaValueWhitePointD65(),
                                         metaValueTransferCurveLinear()};
    return triple;
}

ColorSpaceTriple colorSpaceAp0D60Linear()
{
    static const ColorSpaceTriple triple{metaValuePrimariesAp0(), metaValueWhitePointD60(),
                                         metaValueTransferCurveLinear()};
    return triple;
}

ColorSpaceTriple colorSpaceRec709D65Bt1886()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRec709(), metaValueWhitePointD65(),
                                         metaValueTransferCurveBt1886()};
    return triple;
}

ColorSpaceTriple colorSpaceRec2020D65Bt1886()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRec2020(), metaValueWhitePointD65(),
                                         metaValueTransferCurveBt1886()};
    return triple;
}

ColorSpaceTriple colorSpaceRec2020D65Pq()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRec2020(), metaValueWhitePointD65(),
                                         metaValueTransferCurvePq()};
    return triple;
}

ColorSpaceTriple colorSpaceRec2020D65Hlg()
{
    static const ColorSpaceTriple triple{metaValuePrimariesRec2020(), metaValueWhitePointD65(),
                                         metaValueTransferCurveHlg()};
    return triple;
}

ColorSpaceTriple colorSpaceP3DciDci()
{
    static const ColorSpaceTriple triple{metaValuePrimariesP3(), metaValueWhitePointDci(), metaValueTransferCurveDci()};
    return triple;
}

ColorSpaceTriple colorSpaceP3D65Dci()
{
    static const ColorSpaceTriple triple{metaValuePrimariesP3(), metaValueWhitePointD65(), metaValueTransferCurveDci()};
    return triple;
}

ColorSpaceTriple colorSpaceP3D60Dci()
{
    static const ColorSpaceTriple triple{metaValuePrimariesP3(), metaValueWhitePointD60(), metaValueTransferCurveDci()};
    return triple;
}

ColorSpaceTriple colorSpaceP3D65Pq()
{
    static const ColorSpaceTriple triple{metaValuePrimariesP3(), metaValueWhitePointD65(), metaValueTransferCurvePq()};
    return triple;
}

} // namespace QuorImageSdkTransforms::Common
