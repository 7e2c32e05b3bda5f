#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata::testing {

// Complete, valid metadata trees of the built-in schemas, with every member in schema order,
// for validation and XML tests to start from and then break one thing.

Types::Blob makeBlob(const std::vector<uint8_t>& bytes);
Types::FloatArray makeFloats(size_t count, float value);
Types::UInt16Array makeUInt16s(size_t count, uint16_t first);

// Adds a sub element tag with primaries, whitePoint and transferCurve.
IMetaElement& addColorSpace(IMetaElement& parent, const char* tag, const char* primaries = "RUGA4",
                            const char* whitePoint = "D65", const char* transferCurve = "Telu4");

// quorRawPictureTrackDescriptor with every optional item and textureGen1 (or textureGen2).
SharedPtr<IMetaElement> makeRawPictureTrackDescriptor(bool textureGen1 = true);
SharedPtr<IMetaElement> makeRawFrameCaptureSet();
// quorCorePictureTrackDescriptor with every required item.
SharedPtr<IMetaElement> makeCorePictureTrackDescriptor();
SharedPtr<IMetaElement> makeCoreFrameCaptureSet(bool withInternal);
// uncompressedPictureTrackDescriptor with only pixelFormat, geometry, clipStartFrameNumber
// and colorSpace.
SharedPtr<IMetaElement> makeMinimalUncompressedPictureTrackDescriptor();
// Adds a lut3d operator with 17 mesh points.
IMetaElement& addLut3d(IMetaElement& parent);
// lookDescriptor whose operatorList holds the given tags ("lut3d" and "cdl" are filled in).
SharedPtr<IMetaElement> makeLookDescriptor(const std::vector<std::string>& operators);

} // namespace QuorImageSdk::Metadata::testing
