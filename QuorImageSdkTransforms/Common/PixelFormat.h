#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common {

// Layout rules of the pixel formats a picture track descriptor names in its pixelFormat. Every
// format has one plane. Errors are thrown as Result: ResultCodeUnknownError for a missing or
// mistyped property, ResultCodeInvalidFormat for an unknown format, layout or plane index,
// ResultCodeInvalidValue for a pitch beyond 32 bits.

// The order of a Bayer mosaic, or no colour filter at all.
enum CfaPattern : uint32_t {
    CfaPatternGrbg = 0,
    CfaPatternGbrg = 1,
    CfaPatternRggb = 2,
    CfaPatternBggr = 3,
    CfaPatternNone = 4,
};

// The colorFilterArrayLayout when the descriptor has one, else the pattern of the pixel format;
// the RGB and YCbCr formats have none and are refused.
CfaPattern getCfaPattern(const QuorImageSdk::Metadata::IMetaElement& descriptor);

uint32_t getPixelFormatPlaneCount(const QuorImageSdk::Metadata::IMetaElement& descriptor);
uint32_t getPixelFormatChannelCount(const QuorImageSdk::Metadata::IMetaElement& descriptor);
// 16 or 32.
uint32_t getPixelFormatBitsPerSample(const QuorImageSdk::Metadata::IMetaElement& descriptor);

// Bytes per row of a plane: channels x bits per sample x storedWidth / 8, raised to the next
// multiple of alignment unless alignment is 0.
uint32_t computePlanePitch(const QuorImageSdk::Metadata::IMetaElement& descriptor, uint32_t planeIndex,
                           uint32_t alignment);

// computePlanePitch x storedHeight.
uint64_t computePlaneSize(const QuorImageSdk::Metadata::IMetaElement& descriptor, uint32_t planeIndex,
                          uint32_t alignment);

// The sum of the sizes of planes 0 to planeCount - 1 (0 for no planes).
uint64_t computePlanesSize(const QuorImageSdk::Metadata::IMetaElement& descriptor, uint32_t planeCount,
                           uint32_t alignment);

// The sum of the sizes of every plane of the pixel format.
uint64_t computePictureBufferSize(const QuorImageSdk::Metadata::IMetaElement& descriptor, uint32_t alignment);

} // namespace QuorImageSdkTransforms::Common
