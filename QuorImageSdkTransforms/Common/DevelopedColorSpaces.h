#pragma once

// The colour spaces of a clip that LuMaTaLu develops, written once: LuMaTaLu refuses every other, and
// a host that names a refused colour space may name these from here. Header-only, on the metadata's
// own texts, so that a host reads it without linking the transforms.

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace QuorImageSdkTransforms::Common {

// A colour space by the metadata's texts of its primaries, white point and transfer curve.
struct DevelopedColorSpace {
    const char* (*primaries)();
    const char* (*whitePoint)();
    const char* (*transferCurve)();
};

inline constexpr DevelopedColorSpace kDevelopedColorSpaces[] = {
    {QuorImageSdk::Metadata::metaValuePrimariesRuga3, QuorImageSdk::Metadata::metaValueWhitePointD65,
     QuorImageSdk::Metadata::metaValueTransferCurveTelu3},
    {QuorImageSdk::Metadata::metaValuePrimariesRuga4, QuorImageSdk::Metadata::metaValueWhitePointD65,
     QuorImageSdk::Metadata::metaValueTransferCurveTelu4},
};

// Whether the three texts name one of kDevelopedColorSpaces (compared byte for byte).
inline bool isDevelopedColorSpace(std::string_view primaries, std::string_view whitePoint,
                                  std::string_view transferCurve)
{
    return std::any_of(std::begin(kDevelopedColorSpaces), std::end(kDevelopedColorSpaces),
                       [&](const DevelopedColorSpace& space) {
                           return primaries == space.primaries() && whitePoint == space.whitePoint() &&
                                  transferCurve == space.transferCurve();
                       });
}

} // namespace QuorImageSdkTransforms::Common
