#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Complete, valid metadata trees of the built-in schemas, with every member in schema order,
// for validation and XML tests to start from and then break one thing.

QuorImageSdk::Types::Blob makeBlob(const std::vector<uint8_t>& bytes);
QuorImageSdk::Types::FloatArray makeFloats(size_t count, float value);
QuorImageSdk::Types::UInt16Array makeUInt16s(size_t count, uint16_t first);

// Adds a sub element tag with primaries, whitePoint and transferCurve.
QuorImageSdk::Metadata::IMetaElement& addColorSpace(QuorImageSdk::Metadata::IMetaElement& parent, const char* tag,
                                                    const char* primaries = "RUGA4", const char* whitePoint = "D65",
                                                    const char* transferCurve = "Telu4");

// quorRawPictureTrackDescriptor with every optional item and textureGen1 (or textureGen2).
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeRawPictureTrackDescriptor(bool textureGen1 = true);
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeRawFrameCaptureSet();
// quorCorePictureTrackDescriptor with every required item.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeCorePictureTrackDescriptor();
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeCoreFrameCaptureSet(bool withInternal);
// uncompressedPictureTrackDescriptor with only pixelFormat, geometry, clipStartFrameNumber
// and colorSpace.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeMinimalUncompressedPictureTrackDescriptor();
// Adds a lut3d operator with 17 mesh points.
QuorImageSdk::Metadata::IMetaElement& addLut3d(QuorImageSdk::Metadata::IMetaElement& parent);
// lookDescriptor whose operatorList holds the given tags ("lut3d" and "cdl" are filled in).
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
makeLookDescriptor(const std::vector<std::string>& operators);

} // namespace TestSupport
