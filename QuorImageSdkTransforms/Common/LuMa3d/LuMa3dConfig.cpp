/*
 * Builds the LuMa3d configuration from a picture descriptor and a parameter element, then reads
 * its optional stages from the parameters. The constructor fixes the channel layout, the clamps,
 * and the 1D LUT input range that the descriptor's transfer curve selects. readMatrix and
 * storeLut1d are called later. Each clears its stage flag first, so a missing sub-element leaves
 * the stage off, and a read that throws also leaves the flag false.
 */
#include "QuorImageSdkTransforms/Common/LuMa3d/LuMa3dConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common::LuMa3d {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::Types::FloatArray;

LuMa3dConfig::LuMa3dConfig(QuorImageSdk::SharedPtr<Meta::IMetaElement>&& metadata,
                           QuorImageSdk::SharedPtr<Meta::IMetaElement>&& parameters)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    // Checked before anything else because every later read of the parameters, here and in
    // readMatrix and storeLut1d, dereferences them.
    if (!getParameters()) {
        throw Result(QuorImageSdk::ResultCodeInvalidArgument, "LuMa3dFactory has to pass parameters to config");
    }
    const Meta::IMetaElement& descriptor = requireMetadata(TransformKind::LuMa3d);
    // Any pixel format other than monochrome float counts as RGB; the factory's setMetadata admits
    // only these two formats.
    m_isMonochrome = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat()) ==
                     Meta::metaValuePixelFormatMonochromeFloat();
    const Meta::IMetaElement* colorSpace = descriptor.getSubElement(Meta::metaTagColorSpace(), 0);
    if (!colorSpace) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     "Invalid input for LuMa3d. Picture descriptor does not contain color space.");
    }
    const auto curve = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyTransferCurve());
    if (curve == Meta::metaValueTransferCurveTelu3()) {
        m_lut1dInputRange = 65535.0f;
    } else if (curve == Meta::metaValueTransferCurveTelu4()) {
        m_lut1dInputRange = 75365.25f;
    } else {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, "Invalid input for LuMa3d. Must be telu3 or telu4 data.");
    }
    // The results of both reads are ignored, so a clamp key that is absent is not an error; each
    // clamp starts at the float extreme of its side.
    getParameters()->getPropertyAs(luMa3dKeyClampMin(), m_clampMin);
    getParameters()->getPropertyAs(luMa3dKeyClampMax(), m_clampMax);
}

void LuMa3dConfig::readMatrix()
{
    m_hasMatrix = false;
    const Meta::IMetaElement* matrix = getParameters()->getSubElement(luMa3dKeyMatrix(), 0);
    if (!matrix) {
        return;
    }
    const auto data = matrix->getRequiredPropertyAs<FloatArray>(luMa3dKeyMatrixData());
    // m_matrix holds 9 entries, so any other count throws before the copy could run past it.
    if (data.size() != m_matrix.size()) {
        throw Result(
            QuorImageSdk::ResultCodeInvalidFormat,
            ("Received matrix of '" + std::to_string(data.size()) + "' elements, while '9' was expected.").c_str());
    }
    std::copy(data.data(), data.data() + data.size(), m_matrix.begin());
    m_hasMatrix = true;
}

void LuMa3dConfig::storeLut1d(LutStore<float>& red, LutStore<float>& green, LutStore<float>& blue,
                              QuorImageSdk::Platform::IMemoryAllocator* hostAllocator)
{
    m_hasLut1d = false;
    const Meta::IMetaElement* lut1d = getParameters()->getSubElement(luMa3dKeyLut1d(), 0);
    if (!lut1d) {
        return;
    }
    // Each channel's table throws when it is empty, and is otherwise staged with one dimension,
    // its length. Example: a table of 65536 entries under Telu4 is read up to min(75365.25, 65535)
    // = 65535, and one of 75367 entries is read up to the full 75365.25.
    const auto stage = [&](LutStore<float>& store, const char* key, float& range) {
        const auto data = lut1d->getRequiredPropertyAs<FloatArray>(key);
        if (data.size() == 0) {
            throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                         ("Received an empty 1D-LUT buffer for '" + std::string(key) + "'.").c_str());
        }
        stageTable(store, data.data(), std::vector<size_t>{data.size()}, hostAllocator);
        // A table shorter than the curve's range is read up to its last entry only.
        range = std::min(m_lut1dInputRange, static_cast<float>(data.size() - 1));
    };
    stage(red, luMa3dKeyDataR(), m_lut1dRanges[0]);
    // A monochrome picture stages only the red table; the green and blue stores and their ranges
    // are left as they were.
    if (!m_isMonochrome) {
        stage(green, luMa3dKeyDataG(), m_lut1dRanges[1]);
        stage(blue, luMa3dKeyDataB(), m_lut1dRanges[2]);
    }
    m_hasLut1d = true;
}

} // namespace QuorImageSdkTransforms::Common::LuMa3d
