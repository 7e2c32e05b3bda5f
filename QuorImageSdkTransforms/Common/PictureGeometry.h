#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/Result.h"

namespace QuorImageSdkTransforms::Common {

// Checks that a picture track descriptor's windows nest: the stored size is not 0, the sampled
// window lies inside the stored picture and the display window inside the sampled window (its
// offsets count from the sampled window, so it is checked against the sampled size only). The
// first inconsistent value gives ResultCodeInvalidValue with a message naming it; each value is read just
// before its check, and a missing or non-integer property is thrown as ResultCodeUnknownError.
QuorImageSdk::Result validatePictureGeometry(const QuorImageSdk::Metadata::IMetaElement& descriptor);

} // namespace QuorImageSdkTransforms::Common
