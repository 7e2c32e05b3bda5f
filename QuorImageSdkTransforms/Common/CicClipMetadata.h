#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

namespace camera_image_core {
struct TbccBlobSetAndNdFilterMap;
}

namespace QuorImageSdkTransforms::Common {

// What the image-core bridge reads from a picture track descriptor for a third-generation core
// besides its camera type. Metadata problems are thrown as ResultCodeInvalidFormat.

// Copies the clip's colour-correction tables ("tbccForwardFilterMap" and "tbccForwardDataSets")
// into record, which must come zero-filled; false, with record untouched, when the descriptor has
// no filter map. A filter map without data sets, more than 10 filter-map entries or data sets,
// and a data set above 204800 bytes are refused: the record would have to cut them.
bool readTbccBlobSet(const QuorImageSdk::Metadata::IMetaElement& descriptor,
                     camera_image_core::TbccBlobSetAndNdFilterMap& record);

// A clip without colour filter: a "colorFilterArrayLayout" of "none", or, when the descriptor
// names no layout, a monochrome "pixelFormat".
bool isMonochromeClip(const QuorImageSdk::Metadata::IMetaElement& descriptor);

} // namespace QuorImageSdkTransforms::Common
