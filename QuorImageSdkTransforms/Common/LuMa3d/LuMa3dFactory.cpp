/*
 * Validates and stores the descriptor and parameters of the LuMa3d factory, and derives its output
 * descriptor and weight from them. setMetadata and setParameters each run their checks inside
 * guardInterfaceCall and return its result. Both check their input before storing it and then call
 * validate. describeOutput and weightFor build a LuMa3dConfig from the elements, so they are
 * refused in the same cases as the renderer's configuration.
 */
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dFactory.h"

#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dConfig.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "QuorImageSdkTransforms/Common/TransformWeights.h"

#include <cstdint>
#include <string>
#include <utility>

namespace QuorImageSdkTransforms::Common::LuMa3d {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::Types::FloatArray;
using QuorImageSdk::Types::UInt16Array;

namespace {

[[noreturn]] void refuse(const std::string& message)
{
    throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
}

// std::to_string has no overload for unsigned __int128, so the digits are built by repeated
// division and each new digit is inserted at the front. Example: 107811 gives 1, 1, 8, 7, 0, 1
// from the last digit up, which reads "107811". A value of 0 still gives "0", because the loop
// body runs once.
std::string decimal(unsigned __int128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

void checkLut3d(const Meta::IMetaElement& lut3d)
{
    // Both properties are queried before the mesh size is checked, so a missing property is
    // reported ahead of a zero mesh.
    uint32_t meshPoints = 0;
    if (!lut3d.getPropertyAs(luMa3dKeyMeshPoints(), meshPoints)) {
        refuse(std::string("Invalid parameters: failed to query '") + luMa3dKeyMeshPoints() + "' value.");
    }
    UInt16Array data;
    if (!lut3d.getPropertyAs(luMa3dKeyLut3dData(), data)) {
        refuse(std::string("Invalid parameters: failed to query '") + luMa3dKeyLut3dData() +
               "' value for Lut3d element.");
    }
    // A cube without points has no texel to read.
    if (meshPoints == 0) {
        refuse(std::string("Invalid parameters: '") + luMa3dKeyMeshPoints() + "' must be at least 1.");
    }
    // N^3 x 3 needs up to 98 bits: formed in 128 bits so that no mesh wraps to the length of a
    // table it does not have (a mesh of 2^22 points would wrap to 0 in 64 bits).
    const unsigned __int128 n = meshPoints;
    // Example: a mesh of 33 points needs 33 x 33 x 33 = 35937 cells of three values each, so
    // 107811 elements are expected.
    const unsigned __int128 expected = n * n * n * 3;
    if (data.size() != expected) {
        refuse("Received 3D-LUT buffer of '" + std::to_string(data.size()) + "' elements, while '" + decimal(expected) +
               "' was expected.");
    }
}

void checkLut1d(const Meta::IMetaElement& lut1d)
{
    // All three channel tables are required, whatever the picture's format. Each accepted length
    // has a last index, 65535 or 75366, that reaches at least one of the two curves' input ranges
    // (65535 and 75365.25). Which length goes with which curve is not checked here.
    for (const auto key : {luMa3dKeyDataR, luMa3dKeyDataG, luMa3dKeyDataB}) {
        FloatArray data;
        if (!lut1d.getPropertyAs(key(), data)) {
            refuse(std::string("Invalid parameters: failed to query '") + key() + "' value for Lut1d element.");
        }
        if (data.size() != 65536 && data.size() != 75367) {
            refuse("Received 1D-LUT buffer '" + std::string(key()) + "' of '" + std::to_string(data.size()) +
                   "' elements, while '65536' or '75367' was expected.");
        }
    }
}

void checkMatrix(const Meta::IMetaElement& matrix)
{
    FloatArray data;
    if (!matrix.getPropertyAs(luMa3dKeyMatrixData(), data)) {
        refuse(std::string("Invalid parameters: failed to query '") + luMa3dKeyMatrixData() +
               "' value for Matrix element.");
    }
    if (data.size() != 9) {
        refuse("Received matrix of '" + std::to_string(data.size()) + "' elements, while '9' was expected.");
    }
}

} // namespace

// Each stage is optional, so an absent sub-element is not checked, and only the first element of
// each tag is looked at.
void checkLuMa3dParameters(const Meta::IMetaElement& parameters)
{
    if (const Meta::IMetaElement* lut3d = parameters.getSubElement(luMa3dKeyLut3d(), 0)) {
        checkLut3d(*lut3d);
    }
    if (const Meta::IMetaElement* lut1d = parameters.getSubElement(luMa3dKeyLut1d(), 0)) {
        checkLut1d(*lut1d);
    }
    if (const Meta::IMetaElement* matrix = parameters.getSubElement(luMa3dKeyMatrix(), 0)) {
        checkMatrix(*matrix);
    }
}

LuMa3dFactory::LuMa3dFactory(QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstanceBuilder> builder)
    : TransformFactoryBase(std::move(builder), transformTraits(TransformKind::LuMa3d))
{
}

Result LuMa3dFactory::setMetadata(const MetaElementPtr& metadata)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        if (!metadata) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat, traits().emptyDescriptorMessage);
        }
        QuorImageSdk::throwIfFailed(Meta::validateMetaElementBySchema(*metadata));
        const auto format = metadata->getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
        if (format != Meta::metaValuePixelFormatRgbFloatInterleaved() &&
            format != Meta::metaValuePixelFormatMonochromeFloat()) {
            refuse("LuMa3dTransform does not support '" + format + "' pixel format.");
        }
        // The descriptor is stored before validate, so validate runs against the new descriptor
        // together with whatever parameters are already set.
        storeMetadata(metadata);
        validate();
    });
}

Result LuMa3dFactory::setParameters(const MetaElementPtr& parameters)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        // A null element skips the checks and is stored as it is.
        if (parameters) {
            checkLuMa3dParameters(*parameters);
        }
        storeParameters(parameters);
        validate();
    });
}

LuMa3dFactory::MetaElementPtr LuMa3dFactory::describeOutput(const MetaElementPtr& metadata,
                                                            const MetaElementPtr& parameters)
{
    // The configuration is built only for its checks: colour space present, a Telu3 or Telu4
    // curve, and parameters present. A descriptor it accepts is returned unchanged as the output.
    LuMa3dConfig config{MetaElementPtr(metadata), MetaElementPtr(parameters)};
    return metadata;
}

bool LuMa3dFactory::selectsOutput(const Meta::IMetaElement&)
{
    // Every capability is accepted, because the output is fixed by the input descriptor.
    return true;
}

int32_t LuMa3dFactory::weightFor(const Meta::IMetaElement&)
{
    // Building the configuration throws when the parameters are missing, so the dereference on the
    // next line runs only when parameters are set.
    const LuMa3dConfig config{MetaElementPtr(metadata()), MetaElementPtr(parameters())};
    const Meta::IMetaElement& given = *parameters();
    const bool hasLut1d = given.getSubElement(luMa3dKeyLut1d(), 0) != nullptr;
    // The renderer applies only the red 1D LUT to a monochrome picture.
    const bool rgb = !config.isMonochrome();
    // Example: an RGB picture whose parameters hold lut1d and lut3d but no matrix is weighed as
    // (true, false, true). The same parameters on a monochrome picture are weighed as (true,
    // false, false).
    return luMa3dTransformWeight(hasLut1d, rgb && given.getSubElement(luMa3dKeyMatrix(), 0) != nullptr,
                                 rgb && given.getSubElement(luMa3dKeyLut3d(), 0) != nullptr);
}

} // namespace QuorImageSdkTransforms::Common::LuMa3d
