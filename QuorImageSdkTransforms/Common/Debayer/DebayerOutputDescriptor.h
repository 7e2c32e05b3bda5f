#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/Debayer/DebayerConfig.h"

namespace QuorImageSdkTransforms::Common::Debayer {

// The descriptor of the debayered picture: a clone of the configuration's input descriptor with
// the float pixel format, the maximum signal value, and the geometry without the overscan (or, for
// the proxy path, the quarter-size display window), formed in 64 bits. Throws ResultCodeUnknownError for a missing
// property, ResultCodeInvalidState for a negative sampled size or display offset and for an output value that does
// not fit its signed 32-bit property.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> buildOutputDescriptor(const DebayerConfig& config);

} // namespace QuorImageSdkTransforms::Common::Debayer
