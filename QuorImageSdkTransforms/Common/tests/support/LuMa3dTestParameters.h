/*
 * Builds the metadata inputs for the LuMa3d tests: a picture descriptor whose sampled and display
 * rectangles both cover the whole frame, an empty parameters element, and helpers that attach a 1D
 * LUT, a matrix and a 3D LUT to that element. A test creates the parameters first, then calls the
 * add helpers on it, and each helper adds one sub-element carrying its arrays.
 */
#pragma once

#include "PictureDescriptors.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <cstdint>
#include <vector>

// Descriptors and parameter elements of the LuMa3d tests.

namespace TestSupport {

// A descriptor of width x height in format and curve that passes its schema.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
luMa3dDescriptor(const char* format, uint32_t width, uint32_t height, const char* transferCurve = "Telu3")
{
    namespace Meta = QuorImageSdk::Metadata;
    // Starts from the shared picture descriptor, so the colour space keeps its default primaries
    // and white point and only the transfer curve can be chosen here.
    auto descriptor = pictureDescriptor(format, width, height, transferCurve);
    // The sampled rectangle is the full frame at offset (0, 0); for example, width 8 and height 4
    // give a sampled rectangle of 8 x 4 at (0, 0).
    descriptor->setPropertyAs(Meta::metaKeySampledWidth(), width);
    descriptor->setPropertyAs(Meta::metaKeySampledHeight(), height);
    descriptor->setPropertyAs(Meta::metaKeySampledXOffset(), uint32_t{0});
    descriptor->setPropertyAs(Meta::metaKeySampledYOffset(), uint32_t{0});
    // The display rectangle matches the sampled one, so no part of the frame is cropped.
    descriptor->setPropertyAs(Meta::metaKeyDisplayWidth(), width);
    descriptor->setPropertyAs(Meta::metaKeyDisplayHeight(), height);
    descriptor->setPropertyAs(Meta::metaKeyDisplayXOffset(), uint32_t{0});
    descriptor->setPropertyAs(Meta::metaKeyDisplayYOffset(), uint32_t{0});
    descriptor->setPropertyAs(Meta::metaKeyClipStartFrameNumber(), uint32_t{0});
    return descriptor;
}

// An element with the LuMa3d parameters tag and no properties; the add helpers fill it.
inline QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> luMa3dParameters()
{
    return QuorImageSdk::Metadata::createMetaElement(QuorImageSdkTransforms::Common::luMa3dParametersTag());
}

// The three channel arrays are passed with their own sizes, so the helper does not require them to
// be the same length, and an empty vector gives an array of size 0.
inline void addLut1d(QuorImageSdk::Metadata::IMetaElement& parameters, const std::vector<float>& red,
                     const std::vector<float>& green, const std::vector<float>& blue)
{
    namespace Common = QuorImageSdkTransforms::Common;
    using QuorImageSdk::Types::FloatArray;
    QuorImageSdk::Metadata::IMetaElement* lut1d = parameters.addSubElement(Common::luMa3dKeyLut1d());
    lut1d->setPropertyAs(Common::luMa3dKeyDataR(), FloatArray(red.data(), red.size()));
    lut1d->setPropertyAs(Common::luMa3dKeyDataG(), FloatArray(green.data(), green.size()));
    lut1d->setPropertyAs(Common::luMa3dKeyDataB(), FloatArray(blue.data(), blue.size()));
}

// The values are stored exactly as given; the helper does not check their count against any matrix
// shape.
inline void addMatrix(QuorImageSdk::Metadata::IMetaElement& parameters, const std::vector<float>& values)
{
    namespace Common = QuorImageSdkTransforms::Common;
    QuorImageSdk::Metadata::IMetaElement* matrix = parameters.addSubElement(Common::luMa3dKeyMatrix());
    matrix->setPropertyAs(Common::luMa3dKeyMatrixData(), QuorImageSdk::Types::FloatArray(values.data(), values.size()));
}

// The mesh point count and the 16-bit values are set side by side, and nothing here checks that
// the number of values matches the mesh size.
inline void addLut3d(QuorImageSdk::Metadata::IMetaElement& parameters, uint32_t meshPoints,
                     const std::vector<uint16_t>& values)
{
    namespace Common = QuorImageSdkTransforms::Common;
    QuorImageSdk::Metadata::IMetaElement* lut3d = parameters.addSubElement(Common::luMa3dKeyLut3d());
    lut3d->setPropertyAs(Common::luMa3dKeyMeshPoints(), meshPoints);
    lut3d->setPropertyAs(Common::luMa3dKeyLut3dData(), QuorImageSdk::Types::UInt16Array(values.data(), values.size()));
}

} // namespace TestSupport
