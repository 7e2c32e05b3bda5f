#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common {

// Sizes of a packed RAW picture read from its picture track descriptor. A bitPackingType of
// "Unpacked LSB 16bit" means 16 bits per pixel (the essence coding is then not read); otherwise
// the pictureEssenceCoding gives 12 or 13. Errors are thrown as Result: ResultCodeUnknownError
// for a missing or mistyped property, ResultCodeInvalidFormat for an unknown coding,
// ResultCodeInvalidValue for a row that is not a whole number of bytes and for a size beyond 32
// bits.

// Bytes per RAW row: storedWidth x bits per pixel / 8.
uint32_t computeRawRowPitch(const QuorImageSdk::Metadata::IMetaElement& descriptor);

// Bytes per RAW frame: storedHeight x computeRawRowPitch.
uint32_t computeRawFrameSize(const QuorImageSdk::Metadata::IMetaElement& descriptor);

} // namespace QuorImageSdkTransforms::Common
