// A metadata tree built through the element interface from a fuzz input, so that the XML writer
// meets trees the reader never makes: values of any type in any item, empty arrays and Blobs,
// members of either form under any name. Every byte string is a recipe; past its end, bytes
// read as zeros.
//
// A recipe is one byte choosing the root tag among kRecipeRoots (modulo their count), then
// steps, each starting with a byte whose value modulo 3 is a RecipeStep:
// - RecipeProperty: a name byte, then a value: a category byte, then the value's bytes;
// - RecipeSubElement: a name byte; the new sub element becomes the current element;
// - RecipeUp: the current element's parent becomes the current element (none at the root).
// A name byte chooses, modulo the count of both, among the member names of the current
// element's schema item (in the item's order) and then kRecipeOtherNames. A category byte
// chooses the category of the named member's schema item when it is odd and that item is a
// property, and otherwise the category 1 + (byte / 2) modulo 10. The bytes of a value by category:
// - Int: a byte choosing, modulo 8, int8, uint8, int16, uint16, int32, uint32, int64 or uint64,
//   then 8 bytes of the value in the machine's order, cut to that type;
// - Float: 4 bytes; Rational: 8 bytes of numerator and 8 of denominator (a pair Rational
//   refuses gives 0/1); Bool: a byte, odd for true; UUID: 16 bytes;
// - String and Blob: a length byte, then that many bytes;
// - BlobArray: a count byte (modulo 8), then each Blob as a length byte (modulo 8) and its bytes;
// - FloatArray and UInt16Array: a count byte (modulo 8), then 4 or 2 bytes per element.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <cstdint>

namespace TestSupport {

// The global elements of the built-in schemas, which the reader takes as roots.
inline constexpr const char* kRecipeRoots[] = {
    "lut1d",
    "lut3d",
    "matrix",
    "cdl",
    "colorSpaceTransform",
    "lookDescriptor",
    "pixelFormatConverterParameters",
    "quorCoreDecoderParameters",
    "quorCorePictureTrackDescriptor",
    "quorCoreFrameCaptureSet",
    "userPixelMask",
    "quorRawDecoderParameters",
    "quorRawPictureTrackDescriptor",
    "quorRawFrameCaptureSet",
    "colorSpace",
    "uncompressedFrameCaptureSet",
    "uncompressedPictureTrackDescriptor",
};

// Names no schema item has: a plain one, the wildcard's, one with a colon and one that is no
// XML name.
inline constexpr const char* kRecipeOtherNames[] = {"note", "__any__", "p:q", "9x"};

enum RecipeStep : uint8_t {
    RecipeProperty = 0,
    RecipeSubElement = 1,
    RecipeUp = 2,
};

QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> buildTreeFromRecipe(const uint8_t* data, size_t size);

} // namespace TestSupport
