/*
 * Builds the parameter elements for the road's transforms through the public metadata interface.
 * readInputRequirements queries the default parameters of whichever later-stage transforms are
 * registered, and imageInputParameters turns the totals into ImageInput's element. Copies of the
 * clip descriptor and of the pixel mask get their unsigned members re-held as 32-bit values.
 * luMa3dParameters samples the host's curve into the three 1D tables and can add an identity cube.
 */
#include "RoadParameters.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Types/DefaultFloatingPoint.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "TransformStage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Road {

namespace {

// Entry i is read at i / 65535, so Telu3's last entry falls at exactly 1.0, while Telu4's runs
// past it to 75366 / 65535, about 1.15.
constexpr size_t kTelu3LutSize = 65536;
constexpr size_t kTelu4LutSize = 75367;

// The transforms read some members as unsigned 32-bit numbers. Metadata read from XML holds a whole
// number as a signed 64-bit one, which reads so only up to 2147483647: a value beyond is read here
// whole and held as the unsigned 32-bit number it is, as far as 4294967295. A value that is missing
// or out of that range is left as it is, for the transform to refuse.
void holdAsUnsigned32(QuorImageSdk::Metadata::IMetaElement& element, const char* key)
{
    // A value that already reads as uint32 is left untouched. Only a value that fails that read,
    // reads as uint64 and fits is rewritten: 3000000000 becomes a uint32, while 5000000000 is left
    // for the transform to refuse.
    uint32_t asRead = 0;
    uint64_t value = 0;
    if (!element.getPropertyAs(key, asRead) && element.getPropertyAs(key, value) &&
        value <= std::numeric_limits<uint32_t>::max()) {
        element.setPropertyAs(key, static_cast<uint32_t>(value));
    }
}

} // namespace

InputRequirements readInputRequirements()
{
    InputRequirements requirements;
    // Unregistered transforms add nothing, so with none of the three registered the overscans stay
    // 0 and the alignments stay 1.
    for (const char* id : {TransformIds::kDebayer, TransformIds::kDenoise, TransformIds::kAfaScaler}) {
        if (!isRegistered(id)) {
            continue;
        }
        // The overscans add up and the alignments take the largest: horizontal overscans of 4 and
        // 8 give 12, while alignments of 2 and 16 give 16.
        requirements.horizontalOverscan += defaultParameter(id, "requiredHorizontalOverscan");
        requirements.verticalOverscan += defaultParameter(id, "requiredVerticalOverscan");
        requirements.widthAlignment =
            std::max(requirements.widthAlignment, defaultParameter(id, "requiredStoredWidthAlignment"));
        requirements.heightAlignment =
            std::max(requirements.heightAlignment, defaultParameter(id, "requiredStoredHeightAlignment"));
    }
    return requirements;
}

MetaElementPtr imageInputParameters(const InputRequirements& requirements)
{
    MetaElementPtr parameters = QuorImageSdk::Metadata::createMetaElement("ImageInputParameters");
    parameters->setPropertyAs("horizontalOverscan", requirements.horizontalOverscan);
    parameters->setPropertyAs("verticalOverscan", requirements.verticalOverscan);
    parameters->setPropertyAs("storedWidthAlignment", requirements.widthAlignment);
    parameters->setPropertyAs("storedHeightAlignment", requirements.heightAlignment);
    return parameters;
}

MetaElementPtr imageInputDescriptor(const QuorImageSdk::Metadata::IMetaElement& descriptor)
{
    // Only the copy is rewritten; the caller's descriptor is left as it was.
    MetaElementPtr input = descriptor.clone(nullptr);
    for (const char* key : {"clipStartFrameNumber", "maxSampleValue"}) {
        holdAsUnsigned32(*input, key);
    }
    return input;
}

MetaElementPtr userDeadPixelParameters(const QuorImageSdk::Metadata::IMetaElement& pixelMask)
{
    MetaElementPtr parameters = QuorImageSdk::Metadata::createMetaElement("UserDeadPixelParameters");
    // The copy is named "userPixelMask", and the xPos and yPos of each of its sub-elements are
    // re-held.
    const MetaElementPtr mask = pixelMask.clone("userPixelMask");
    for (size_t i = 0; i < mask->getSubElementCount(); ++i) {
        for (const char* key : {"xPos", "yPos"}) {
            holdAsUnsigned32(*mask->getSubElement(i), key);
        }
    }
    parameters->addSubElement(mask);
    return parameters;
}

MetaElementPtr afaScalerParameters(uint32_t outputWidth, uint32_t outputHeight)
{
    MetaElementPtr parameters = QuorImageSdk::Metadata::createMetaElement("AfaScalerParameters");
    // Both sizes are stored as signed 32-bit numbers.
    parameters->setPropertyAs("outputDisplayWidth", static_cast<int32_t>(outputWidth));
    parameters->setPropertyAs("outputDisplayHeight", static_cast<int32_t>(outputHeight));
    return parameters;
}

MetaElementPtr bufferConversionParameters(const char* targetPixelFormat)
{
    MetaElementPtr parameters = QuorImageSdk::Metadata::createMetaElement("BufferConversionParameters");
    parameters->setPropertyAs("targetPixelFormat", targetPixelFormat);
    return parameters;
}

MetaElementPtr luMa3dParameters(bool telu4, const std::function<float(float)>& curve, uint32_t meshPoints)
{
    // This object lives until the function returns, spanning every table computation below.
    const QuorImageSdk::DefaultFloatingPoint nearest;
    MetaElementPtr parameters = QuorImageSdk::Metadata::createMetaElement("LuMa3dParameters");
    std::vector<float> lut(telu4 ? kTelu4LutSize : kTelu3LutSize);
    for (size_t i = 0; i < lut.size(); ++i) {
        // For example, i = 32768 samples the curve at about 0.500008.
        lut[i] = curve(static_cast<float>(i) / 65535.0f);
    }
    QuorImageSdk::Metadata::IMetaElement* lut1d = parameters->addSubElement("lut1d");
    for (const char* key : {"dataR", "dataG", "dataB"}) {
        // One array is given to all three channels, so R, G and B share the same curve.
        lut1d->setPropertyAs(key, QuorImageSdk::Types::FloatArray(lut.data(), lut.size()));
    }
    if (meshPoints > 0) {
        std::vector<uint16_t> cube;
        // The cube needs meshPoints³ entries of 3 samples each: 3 points give 27 entries, or 81
        // values.
        cube.reserve(static_cast<size_t>(meshPoints) * meshPoints * meshPoints * 3);
        const auto level = [meshPoints](uint32_t i) {
            // Levels are spread evenly over 0 to 65535 and rounded with lround, which rounds
            // halves away from zero: for 3 points they are 0, 32768 and 65535.
            return static_cast<uint16_t>(std::lround(65535.0 * i / (meshPoints - 1)));
        };
        // r is the outermost loop and b the innermost, so b varies fastest through the data.
        for (uint32_t r = 0; r < meshPoints; ++r) {
            for (uint32_t g = 0; g < meshPoints; ++g) {
                for (uint32_t b = 0; b < meshPoints; ++b) {
                    cube.insert(cube.end(), {level(r), level(g), level(b)});
                }
            }
        }
        QuorImageSdk::Metadata::IMetaElement* lut3d = parameters->addSubElement("lut3d");
        lut3d->setPropertyAs("meshPoints", meshPoints);
        lut3d->setPropertyAs("data", QuorImageSdk::Types::UInt16Array(cube.data(), cube.size()));
    }
    return parameters;
}

// Clamps to [0, 1] and mixes 40% identity with 60% smoothstep. At 0.25, smoothstep gives 0.15625,
// so the result is 0.1 + 0.09375 = 0.19375; at 0.5 the result is 0.5.
float viewingCurve(float value)
{
    const float x = std::clamp(value, 0.0f, 1.0f);
    const float smooth = x * x * (3.0f - 2.0f * x);
    return 0.4f * x + 0.6f * smooth;
}

} // namespace Road
