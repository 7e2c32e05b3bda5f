/*
 * Derives the raw crop rectangle in stored samples, and the padding bands around it, from the
 * clip's geometry metadata and the render parameters. The display window, with any parameter
 * overrides, is placed inside the sampled area and widened by the overscan. It is then snapped to
 * groups of 8 columns and pairs of rows and extended to the stored-size alignments. Whatever the
 * stored image cannot supply becomes padding. Every result must fit in 32 bits and the horizontal
 * values must be even, or a Result is thrown.
 */
#include "QuorImageSdkTransforms/Common/ImageInput/CropPadWindow.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"

#include <algorithm>
#include <limits>
#include <string>

namespace QuorImageSdkTransforms::Common::ImageInput {

using namespace QuorImageSdk::Metadata;
using QuorImageSdk::Result;

namespace {

// Geometry is formed in 64 bits: offsets, sizes and overscans are unsigned 32-bit values, so no
// sum or difference of two or three of them can wrap.
int64_t alignUp(int64_t value, int64_t alignment)
{
    // Rounds up to a multiple of alignment, which must be positive: alignUp(13, 8) = 20 / 8 * 8 =
    // 16.
    return (value + alignment - 1) / alignment * alignment;
}

int64_t evenUp(int64_t value)
{
    // Adds 1 to odd values only: 5 gives 6, and 4 stays 4.
    return value + (value & 1);
}

uint32_t readUInt32(const IMetaElement& element, const char* key)
{
    return element.getRequiredPropertyAs<uint32_t>(key);
}

void overrideWith(const IMetaElement& parameters, const char* key, uint32_t& value)
{
    uint32_t given = 0;
    // The value read from metadata is kept whenever getPropertyAs reports no value.
    if (parameters.getPropertyAs(key, given)) {
        value = given;
    }
}

uint32_t readAlignment(const IMetaElement& parameters, const char* key)
{
    const uint32_t alignment = readUInt32(parameters, key);
    // A zero alignment is rejected here because alignUp divides by it.
    if (alignment == 0) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, ("Invalid " + std::string(key) + " '0' value.").c_str());
    }
    return alignment;
}

// One axis of the window: the crop [first, end) of the stored extent and the bands before and after.
struct Span {
    int64_t first;
    int64_t end;
    int64_t before;
    int64_t after;
};

// Cuts the display range [displayFirst, displayEnd) widened by overscan on multiples of step, within
// [0, storedExtent), and extends it to a multiple of alignment (stored samples first, then the
// band after).
Span cutSpan(int64_t displayFirst, int64_t displayEnd, int64_t overscan, int64_t step, int64_t storedExtent,
             int64_t alignment)
{
    Span span{};
    // Division truncates toward zero, so a negative start gives a step multiple at or above it,
    // and the max with 0 then clamps it to 0. Overscan that falls before stored sample 0 goes into
    // the band before.
    span.first = std::max<int64_t>(0, (displayFirst - overscan) / step * step);
    span.before = evenUp(std::max<int64_t>(0, overscan - (displayFirst - span.first)));
    span.end = std::min(storedExtent, (displayEnd + overscan + step - 1) / step * step);
    span.after = evenUp(std::max<int64_t>(0, overscan - (span.end - displayEnd)));

    // Example with display [2, 98), overscan 6, step 8, stored extent 100, alignment 16: first is
    // 0 with before 4, and end is clipped from 104 to 100 with after 4. Extent 104 would need end
    // 108, which is clipped to 100. Padded 108 is then brought to 112 by raising after to 8.
    const int64_t extent = span.before + span.end - span.first;
    span.end = std::min(storedExtent, span.end + alignUp(extent, alignment) - extent);
    const int64_t padded = span.before + span.after + span.end - span.first;
    span.after += alignUp(padded, alignment) - padded;
    return span;
}

int32_t toInt32(int64_t value)
{
    // Only values above the int32_t maximum are rejected.
    if (value > std::numeric_limits<int32_t>::max()) {
        throw Result(
            QuorImageSdk::ResultCodeInvalidValue,
            ("Raw image crop/pad window value '" + std::to_string(value) + "' does not fit in 32 bits.").c_str());
    }
    return static_cast<int32_t>(value);
}

} // namespace

DisplayWindow readDisplayWindow(const IMetaElement& metadata, const IMetaElement& parameters)
{
    DisplayWindow display;
    display.xOffset = readUInt32(metadata, metaKeyDisplayXOffset());
    display.yOffset = readUInt32(metadata, metaKeyDisplayYOffset());
    display.width = readUInt32(metadata, metaKeyDisplayWidth());
    display.height = readUInt32(metadata, metaKeyDisplayHeight());
    // Each override replaces one field only when its parameter is present, so a width and its
    // offset may come from different sources.
    overrideWith(parameters, imageInputKeyDisplayWidthOverride(), display.width);
    overrideWith(parameters, imageInputKeyDisplayHeightOverride(), display.height);
    overrideWith(parameters, imageInputKeyDisplayXOffsetOverride(), display.xOffset);
    overrideWith(parameters, imageInputKeyDisplayYOffsetOverride(), display.yOffset);
    return display;
}

CropPadWindow computeCropPadWindow(const IMetaElement& metadata, const IMetaElement& parameters, bool forBinning)
{
    const int64_t storedWidth = readUInt32(metadata, metaKeyStoredWidth());
    const int64_t storedHeight = readUInt32(metadata, metaKeyStoredHeight());
    const int64_t sampledXOffset = readUInt32(metadata, metaKeySampledXOffset());
    const int64_t sampledYOffset = readUInt32(metadata, metaKeySampledYOffset());
    const int64_t sampledWidth = readUInt32(metadata, metaKeySampledWidth());
    const int64_t sampledHeight = readUInt32(metadata, metaKeySampledHeight());
    const DisplayWindow display = readDisplayWindow(metadata, parameters);

    const int64_t horizontalOverscan = readUInt32(parameters, imageInputKeyHorizontalOverscan());
    const int64_t verticalOverscan = readUInt32(parameters, imageInputKeyVerticalOverscan());
    const int64_t widthAlignment = readAlignment(parameters, imageInputKeyStoredWidthAlignment());
    const int64_t heightAlignment = readAlignment(parameters, imageInputKeyStoredHeightAlignment());

    // Summed in 64 bits so that two values near the uint32_t maximum cannot wrap past the check.
    if (int64_t{display.width} + display.xOffset > sampledWidth) {
        throw Result(QuorImageSdk::ResultCodeInvalidState,
                     ("DisplayWidth ('" + std::to_string(display.width) + "') + DisplayXOffset ('" +
                      std::to_string(display.xOffset) + "') must be smaller or equal to SampledWidth ('" +
                      std::to_string(sampledWidth) + "').")
                         .c_str());
    }
    if (int64_t{display.height} + display.yOffset > sampledHeight) {
        throw Result(QuorImageSdk::ResultCodeInvalidState,
                     ("DisplayHeight ('" + std::to_string(display.height) + "') + DisplayYOffset ('" +
                      std::to_string(display.yOffset) + "') must be smaller or equal to SampledHeight ('" +
                      std::to_string(sampledHeight) + "').")
                         .c_str());
    }

    // Columns are cut on whole packed groups of 8 samples, rows on mosaic row pairs.
    const int64_t x0 = sampledXOffset + display.xOffset;
    const int64_t y0 = sampledYOffset + display.yOffset;
    // For binning, the cut uses no overscan, so the crop follows the display range snapped to 8
    // and then aligned.
    const Span columns =
        cutSpan(x0, x0 + display.width, forBinning ? 0 : horizontalOverscan, 8, storedWidth, widthAlignment);
    const Span rows =
        cutSpan(y0, y0 + display.height, forBinning ? 0 : verticalOverscan, 2, storedHeight, heightAlignment);

    CropPadWindow window;
    window.cropX0 = toInt32(columns.first);
    window.cropX1 = toInt32(columns.end);
    window.cropY0 = toInt32(rows.first);
    window.cropY1 = toInt32(rows.end);
    // The binned render mirrors its bands after binning: they are the overscan itself.
    window.padLeft = toInt32(forBinning ? horizontalOverscan : columns.before);
    window.padRight = toInt32(forBinning ? horizontalOverscan : columns.after);
    window.padTop = toInt32(forBinning ? verticalOverscan : rows.before);
    window.padBottom = toInt32(forBinning ? verticalOverscan : rows.after);
    // The results are discarded: these calls only throw when the padded width or height would not
    // fit in 32 bits.
    toInt32(int64_t{window.padLeft} + window.padRight + window.cropX1 - window.cropX0);
    toInt32(int64_t{window.padTop} + window.padBottom + window.cropY1 - window.cropY0);

    const auto odd = [](int64_t value) { return (value & 1) != 0; };
    // Only the horizontal values are checked here. With forBinning the pads are the overscan
    // itself, so an odd horizontal overscan is rejected. An odd stored width that clips cropX1
    // also gives an odd crop width and is rejected.
    if (odd(window.cropX0) || odd(window.cropX1 - window.cropX0) || odd(window.padLeft) || odd(window.padRight)) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     "Raw image cannot be cropped/padded to odd horizontal pixel positions.");
    }
    return window;
}

} // namespace QuorImageSdkTransforms::Common::ImageInput
