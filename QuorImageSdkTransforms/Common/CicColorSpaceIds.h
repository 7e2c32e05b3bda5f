#pragma once

#include "QuorImageSdkTransforms/Common/ColorSpaceTriple.h"

namespace camera_image_core {
class SrcColorSpaceInfo;
}

namespace QuorImageSdkTransforms::Common {

// Mappings between the metadata's colour-space triples and the image cores' colour spaces: their
// numeric ColorSpace ids and the identifiers of their colour-space objects. Failures are thrown
// as ResultCodeInvalidValue.

// True with the image-core id when the triple is one of the output colour spaces the image cores
// know; false, with id untouched, otherwise.
bool findCicColorSpaceId(const ColorSpaceTriple& triple, int& id);

// The triple of an image-core colour-space id (the first in triple order when several share it).
ColorSpaceTriple colorSpaceTripleFromCicId(int id);

// The image-core id of the target colour space of a custom SDR LUT (Rec.709 or Rec.2020 with
// BT.1886), of a custom HDR LUT (Rec.2020 with PQ or HLG), and of a look with custom LUTs (any of
// those four).
int sdrLutTargetColorSpaceId(const ColorSpaceTriple& triple);
int hdrLutTargetColorSpaceId(const ColorSpaceTriple& triple);
int lookTargetColorSpaceId(const ColorSpaceTriple& triple);

// The triple of an image-core colour space, recognised by a fragment of its identifier.
ColorSpaceTriple colorSpaceFromCicInfo(const camera_image_core::SrcColorSpaceInfo& info);

} // namespace QuorImageSdkTransforms::Common
