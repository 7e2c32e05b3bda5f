#pragma once

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"

#include <cstdint>

// Uncompressed picture descriptors for the tests of the buffer transforms.

namespace TestSupport {

// An "uncompressedPictureTrackDescriptor" of width x height in format, with a "colorSpace"
// element naming the three texts (no colour space when all three are null).
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
pictureDescriptor(const char* format, uint32_t width, uint32_t height, const char* transferCurve = "Telu3",
                  const char* primaries = "RUGA3", const char* whitePoint = "D65")
{
    namespace Meta = QuorImageSdk::Metadata;
    auto descriptor = Meta::createMetaElement(Meta::metaTagUncompressedPictureTrackDescriptor());
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), format);
    descriptor->setPropertyAs(Meta::metaKeyStoredWidth(), width);
    descriptor->setPropertyAs(Meta::metaKeyStoredHeight(), height);
    if (transferCurve || primaries || whitePoint) {
        Meta::IMetaElement* colorSpace = descriptor->addSubElement(Meta::metaTagColorSpace());
        if (primaries) {
            colorSpace->setPropertyAs(Meta::metaKeyPrimaries(), primaries);
        }
        if (whitePoint) {
            colorSpace->setPropertyAs(Meta::metaKeyWhitePoint(), whitePoint);
        }
        if (transferCurve) {
            colorSpace->setPropertyAs(Meta::metaKeyTransferCurve(), transferCurve);
        }
    }
    return descriptor;
}

} // namespace TestSupport
