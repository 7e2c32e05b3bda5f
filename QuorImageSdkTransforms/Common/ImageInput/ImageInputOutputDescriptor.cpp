/*
 * Derives the descriptor of an ImageInput render from its configuration and gives rendered frame
 * metadata its pitch. The output descriptor is a clone of the input's without the coding and the
 * colour filter layout. Its stored, sampled and display rectangles are rewritten from the direct
 * window, or from the binned window when binning is on. The pixel format is looked up from the
 * input layout in a fixed table, and a maximum sample value comes from the coding only when the
 * input has none.
 */
#include "QuorImageSdkTransforms/Common/ImageInput/ImageInputOutputDescriptor.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Common::ImageInput {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;

namespace {

// Vocabulary values are reached through functions, so the table holds the functions and calls them
// at each lookup.
struct LayoutFormat {
    const char* (*layout)();
    const char* (*pixelFormat)();
};

constexpr LayoutFormat kLayoutFormats[] = {
    {&metaValueCfaLayoutGrbg, &metaValuePixelFormatBayerGrbgUshort},
    {&metaValueCfaLayoutGbrg, &metaValuePixelFormatBayerGbrgUshort},
    {&metaValueCfaLayoutRggb, &metaValuePixelFormatBayerRggbUshort},
    {&metaValueCfaLayoutBggr, &metaValuePixelFormatBayerBggrUshort},
    {&metaValueCfaLayoutNone, &metaValuePixelFormatMonochromeUshort},
};

// Linear search of the table; a layout that matches no entry throws.
const char* pixelFormatOf(const std::string& layout)
{
    for (const LayoutFormat& known : kLayoutFormats) {
        if (layout == known.layout()) {
            return known.pixelFormat();
        }
    }
    throw Result(QuorImageSdk::ResultCodeInvalidValue, ("Unknown ColorFilterArrayLayout '" + layout + "'.").c_str());
}

// The largest sample value of a coding; 0 for a coding that has none.
int32_t maxSampleValueOf(const IMetaElement& descriptor)
{
    // The result of getPropertyAs is not checked; any coding not matched below gives 0.
    std::string coding;
    descriptor.getPropertyAs(metaKeyPictureEssenceCoding(), coding);
    if (coding == metaValueEssenceCodingQuorRaw13bit()) {
        return 5119;
    }
    if (coding == metaValueEssenceCodingQuorRaw12bit() || coding == metaValueEssenceCodingQuorRaw12bitReverse()) {
        return 4095;
    }
    return 0;
}

} // namespace

SharedPtr<IMetaElement> createImageInputOutputDescriptor(const ImageInputConfig& config)
{
    const IMetaElement& input = *config.getMetadata();
    // A configuration is only ever built with parameters.
    const DisplayWindow display = readDisplayWindow(input, *config.getParameters());
    // These are read as unsigned 32-bit but held in 64 bits, so the sums below, which add a
    // possibly negative stored origin, cannot wrap.
    const int64_t sampledXOffset = input.getRequiredPropertyAs<uint32_t>(metaKeySampledXOffset());
    const int64_t sampledYOffset = input.getRequiredPropertyAs<uint32_t>(metaKeySampledYOffset());

    // The window checks bound every offset below by the window's width or height, so they fit
    // their signed 32-bit properties.
    const CropPadWindow& direct = config.getDirectWindow();
    const BinningSettings& binning = config.getBinningSettings();
    // Where the input's stored origin lies in the output.
    const int64_t storedOriginX = int64_t{direct.padLeft} - direct.cropX0;
    const int64_t storedOriginY = int64_t{direct.padTop} - direct.cropY0;

    int64_t width = direct.width();
    int64_t height = direct.height();
    int64_t displayXOffset = sampledXOffset + display.xOffset + storedOriginX;
    int64_t displayYOffset = sampledYOffset + display.yOffset + storedOriginY;
    uint32_t displayWidth = display.width;
    uint32_t displayHeight = display.height;
    int64_t cropOffsetX = sampledXOffset + display.xOffset;
    int64_t cropOffsetY = sampledYOffset + display.yOffset;
    // The binned window's crop covers the display rectangle alone, so the display starts right
    // after the leading bands. Its size and crop offset are divided by the binning size,
    // truncating.
    if (binning.enabled) {
        const CropPadWindow& binned = config.getBinningWindow();
        const int32_t n = binning.binningSize;
        // Example: bands of 8 and 8 around a crop of 1028 columns with n 2 give 8 + 8 + 514 = 530
        // columns.
        width = int64_t{binned.padLeft} + binned.padRight + (binned.cropX1 - binned.cropX0) / n;
        height = int64_t{binned.padTop} + binned.padBottom + (binned.cropY1 - binned.cropY0) / n;
        displayXOffset = binned.padLeft;
        displayYOffset = binned.padTop;
        displayWidth = display.width / n;
        displayHeight = display.height / n;
        cropOffsetX = display.xOffset / n;
        cropOffsetY = display.yOffset / n;
    }

    SharedPtr<IMetaElement> output = input.clone(metaTagUncompressedPictureTrackDescriptor());
    output->removeProperty(metaKeyPictureEssenceCoding());
    // The layout removed here is later read from input, not output, so the removal does not hide
    // it.
    output->removeProperty(metaKeyColorFilterArrayLayout());
    output->setPropertyAs(metaKeyStoredWidth(), static_cast<uint32_t>(width));
    output->setPropertyAs(metaKeyStoredHeight(), static_cast<uint32_t>(height));
    // The sampled rectangle is the whole output, offset by where the stored origin lies.
    output->setPropertyAs(metaKeySampledXOffset(), static_cast<int32_t>(storedOriginX));
    output->setPropertyAs(metaKeySampledYOffset(), static_cast<int32_t>(storedOriginY));
    output->setPropertyAs(metaKeySampledWidth(), static_cast<uint32_t>(width));
    output->setPropertyAs(metaKeySampledHeight(), static_cast<uint32_t>(height));
    output->setPropertyAs(metaKeyDisplayXOffset(), static_cast<int32_t>(displayXOffset));
    output->setPropertyAs(metaKeyDisplayYOffset(), static_cast<int32_t>(displayYOffset));
    output->setPropertyAs(metaKeyDisplayWidth(), displayWidth);
    output->setPropertyAs(metaKeyDisplayHeight(), displayHeight);
    // A value is derived from the coding only when the input has no maxSampleValue; a derived 0
    // writes nothing.
    if (!input.getProperty(metaKeyMaxSampleValue())) {
        if (const int32_t maxSampleValue = maxSampleValueOf(input); maxSampleValue != 0) {
            output->setPropertyAs(metaKeyMaxSampleValue(), maxSampleValue);
        }
    }
    const auto layout = input.getRequiredPropertyAs<std::string>(metaKeyColorFilterArrayLayout());
    output->setPropertyAs(metaKeyPixelFormat(), pixelFormatOf(layout));
    output->setPropertyAs(metaKeyCropOffsetX(), static_cast<int32_t>(cropOffsetX));
    output->setPropertyAs(metaKeyCropOffsetY(), static_cast<int32_t>(cropOffsetY));
    return output;
}

SharedPtr<IMetaElement> createFrameCaptureSet(const IMetaElement& frameMetadata, uint64_t pitch)
{
    // The pitch is checked before cloning, so a pitch of 2^32 throws before any element is made.
    if (pitch > std::numeric_limits<uint32_t>::max()) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     ("Output pitch " + std::to_string(pitch) + " does not fit 32 bits.").c_str());
    }
    SharedPtr<IMetaElement> output = frameMetadata.clone(metaTagUncompressedFrameCaptureSet());
    output->setPropertyAs(metaKeyPitch(), static_cast<uint32_t>(pitch));
    return output;
}

} // namespace QuorImageSdkTransforms::Common::ImageInput
