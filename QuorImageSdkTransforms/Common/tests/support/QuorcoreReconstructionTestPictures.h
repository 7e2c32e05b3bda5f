#pragma once

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

// QUORCORE picture descriptors and reconstruction parameters for the tests of the
// configuration and the factory.

namespace TestSupport {

// The picture geometry of a QUORCORE clip; the base image is half of it in every value.
struct QuorcorePicture {
    uint32_t storedWidth = 64;
    uint32_t storedHeight = 32;
    uint32_t sampledXOffset = 0;
    uint32_t sampledYOffset = 0;
    uint32_t sampledWidth = 64;
    uint32_t sampledHeight = 32;
};

// Sets the picture and base-image properties of picture on descriptor.
inline void setQuorcoreGeometry(QuorImageSdk::Metadata::IMetaElement& descriptor, const QuorcorePicture& picture)
{
    namespace Meta = QuorImageSdk::Metadata;
    descriptor.setPropertyAs(Meta::metaKeyStoredWidth(), picture.storedWidth);
    descriptor.setPropertyAs(Meta::metaKeyStoredHeight(), picture.storedHeight);
    descriptor.setPropertyAs(Meta::metaKeySampledXOffset(), picture.sampledXOffset);
    descriptor.setPropertyAs(Meta::metaKeySampledYOffset(), picture.sampledYOffset);
    descriptor.setPropertyAs(Meta::metaKeySampledWidth(), picture.sampledWidth);
    descriptor.setPropertyAs(Meta::metaKeySampledHeight(), picture.sampledHeight);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageStoredWidth(), picture.storedWidth / 2);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageStoredHeight(), picture.storedHeight / 2);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageSampledXOffset(), picture.sampledXOffset / 2);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageSampledYOffset(), picture.sampledYOffset / 2);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageSampledWidth(), picture.sampledWidth / 2);
    descriptor.setPropertyAs(Meta::metaKeyBaseImageSampledHeight(), picture.sampledHeight / 2);
}

// A QUORCORE picture track descriptor with a colour space element.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
quorcoreDescriptor(const QuorcorePicture& picture = {})
{
    namespace Meta = QuorImageSdk::Metadata;
    auto descriptor = Meta::createMetaElement(Meta::metaTagQuorRawPictureTrackDescriptor());
    descriptor->setPropertyAs(Meta::metaKeyPixelFormat(), Meta::metaValuePixelFormatRgbUshortInterleaved());
    setQuorcoreGeometry(*descriptor, picture);
    Meta::IMetaElement* colorSpace = descriptor->addSubElement(Meta::metaTagColorSpace());
    colorSpace->setPropertyAs(Meta::metaKeyTransferCurve(), "Telu4");
    return descriptor;
}

// A "QuorcoreReconstructionParameters" element with the given integer values.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
quorcoreParameters(std::initializer_list<std::pair<const char*, int32_t>> values = {})
{
    auto parameters = QuorImageSdk::Metadata::createMetaElement(
        QuorImageSdkTransforms::Common::quorcoreReconstructionParametersTag());
    for (const auto& [key, value] : values) {
        parameters->setPropertyAs(key, value);
    }
    return parameters;
}

} // namespace TestSupport
