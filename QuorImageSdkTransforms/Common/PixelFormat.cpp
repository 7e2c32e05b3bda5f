/*
 * Maps the pixelFormat string of a descriptor to a fixed row of plane count, channels, bits per
 * sample and Bayer pattern, then derives row pitches and buffer sizes from that row and the stored
 * width and height. Every public function reads the pixelFormat property again and searches the
 * table anew; an unknown name throws ResultCodeInvalidFormat. The colour filter pattern can also
 * come from an explicit colorFilterArrayLayout, which takes precedence over the format.
 */
#include "QuorImageSdkTransforms/Common/PixelFormat.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <limits>
#include <optional>
#include <string>

namespace QuorImageSdkTransforms::Common {

using namespace QuorImageSdk::Metadata;

namespace {

// name is a function that returns the vocabulary string and is called at each comparison. pattern
// is empty for formats that have no colour filter answer at all, and getCfaPattern refuses those,
// while the monochrome formats carry CfaPatternNone.
struct PixelFormatInfo {
    const char* (*name)();
    uint32_t planes;
    uint32_t channels;
    uint32_t bitsPerSample;
    std::optional<CfaPattern> pattern;
};

// The table is searched front to back by string equality, so a format is found only when its name
// matches exactly, case included.
const PixelFormatInfo kPixelFormats[] = {
    {&metaValuePixelFormatBayerGrbgUshort, 1, 1, 16, CfaPatternGrbg},
    {&metaValuePixelFormatBayerGbrgUshort, 1, 1, 16, CfaPatternGbrg},
    {&metaValuePixelFormatBayerRggbUshort, 1, 1, 16, CfaPatternRggb},
    {&metaValuePixelFormatBayerBggrUshort, 1, 1, 16, CfaPatternBggr},
    {&metaValuePixelFormatMonochromeUshort, 1, 1, 16, CfaPatternNone},
    {&metaValuePixelFormatMonochromeFloat, 1, 1, 32, CfaPatternNone},
    {&metaValuePixelFormatRgbUshortInterleaved, 1, 3, 16, std::nullopt},
    {&metaValuePixelFormatRgbFloatInterleaved, 1, 3, 32, std::nullopt},
    {&metaValuePixelFormatRgbaUshortInterleaved, 1, 4, 16, std::nullopt},
    {&metaValuePixelFormatRgbaFloatInterleaved, 1, 4, 32, std::nullopt},
    {&metaValuePixelFormatAycbcrUshortInterleaved, 1, 4, 16, std::nullopt},
};

struct CfaLayout {
    const char* (*name)();
    CfaPattern pattern;
};

constexpr CfaLayout kCfaLayouts[] = {
    {&metaValueCfaLayoutGrbg, CfaPatternGrbg}, {&metaValueCfaLayoutGbrg, CfaPatternGbrg},
    {&metaValueCfaLayoutRggb, CfaPatternRggb}, {&metaValueCfaLayoutBggr, CfaPatternBggr},
    {&metaValueCfaLayoutNone, CfaPatternNone},
};

// [[noreturn]] lets pixelFormatInfo end on this call without a return statement.
[[noreturn]] void throwUnsupportedPixelFormat(const std::string& format)
{
    throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat,
                               ("Unsupported pixel format: " + format + ".").c_str());
}

std::string readPixelFormat(const IMetaElement& descriptor)
{
    return descriptor.getRequiredPropertyAs<std::string>(metaKeyPixelFormat());
}

const PixelFormatInfo& pixelFormatInfo(const std::string& format)
{
    for (const PixelFormatInfo& info : kPixelFormats) {
        if (format == info.name()) {
            return info;
        }
    }
    throwUnsupportedPixelFormat(format);
}

} // namespace

CfaPattern getCfaPattern(const IMetaElement& descriptor)
{
    std::string layout;
    // A layout that is present but not in kCfaLayouts throws even when the pixel format has a
    // pattern of its own; the format is read only when the layout is absent.
    if (descriptor.getPropertyAs(metaKeyColorFilterArrayLayout(), layout)) {
        for (const CfaLayout& known : kCfaLayouts) {
            if (layout == known.name()) {
                return known.pattern;
            }
        }
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat,
                                   ("Unsupported color filter array layout: " + layout + ".").c_str());
    }
    const std::string format = readPixelFormat(descriptor);
    const PixelFormatInfo& info = pixelFormatInfo(format);
    if (!info.pattern) {
        throwUnsupportedPixelFormat(format);
    }
    return *info.pattern;
}

uint32_t getPixelFormatPlaneCount(const IMetaElement& descriptor)
{
    return pixelFormatInfo(readPixelFormat(descriptor)).planes;
}

uint32_t getPixelFormatChannelCount(const IMetaElement& descriptor)
{
    return pixelFormatInfo(readPixelFormat(descriptor)).channels;
}

uint32_t getPixelFormatBitsPerSample(const IMetaElement& descriptor)
{
    return pixelFormatInfo(readPixelFormat(descriptor)).bitsPerSample;
}

uint32_t computePlanePitch(const IMetaElement& descriptor, uint32_t planeIndex, uint32_t alignment)
{
    const std::string format = readPixelFormat(descriptor);
    const PixelFormatInfo& info = pixelFormatInfo(format);
    // The plane index is checked before the width is read, so a bad index reports InvalidFormat
    // even for a descriptor that lacks storedWidth.
    if (planeIndex >= info.planes) {
        throw QuorImageSdk::Result(
            QuorImageSdk::ResultCodeInvalidFormat,
            ("Invalid PlaneIndex '" + std::to_string(planeIndex) + "' for pixel format: " + format + ".").c_str());
    }
    // Formed in 64 bits (at most 2^36 before alignment) so that a wide picture cannot wrap to a
    // small pitch; one that does not fit the 32-bit result is refused.
    const uint64_t width = descriptor.getRequiredPropertyAs<uint32_t>(metaKeyStoredWidth());
    uint64_t pitch = uint64_t{info.channels} * info.bitsPerSample * width / 8;
    if (alignment != 0) {
        // Example: a 16-bit one-channel format at width 4097 gives 8194 bytes; with alignment 256,
        // (8194 + 255) / 256 = 33, and 33 times 256 = 8448.
        pitch = (pitch + alignment - 1) / alignment * alignment;
    }
    if (pitch > std::numeric_limits<uint32_t>::max()) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidValue,
                                   ("Plane pitch of '" + std::to_string(pitch) + "' bytes for pixel format: " + format +
                                    " does not fit in 32 bits.")
                                       .c_str());
    }
    return static_cast<uint32_t>(pitch);
}

uint64_t computePlaneSize(const IMetaElement& descriptor, uint32_t planeIndex, uint32_t alignment)
{
    const uint64_t pitch = computePlanePitch(descriptor, planeIndex, alignment);
    // Both factors are below 2^32, so the product fits.
    return pitch * descriptor.getRequiredPropertyAs<uint32_t>(metaKeyStoredHeight());
}

uint64_t computePlanesSize(const IMetaElement& descriptor, uint32_t planeCount, uint32_t alignment)
{
    uint64_t size = 0;
    for (uint32_t plane = 0; plane < planeCount; ++plane) {
        // Each plane repeats the format lookup and the plane index check, so a planeCount above
        // the format's plane count throws at the first plane that does not exist.
        size += computePlaneSize(descriptor, plane, alignment);
    }
    return size;
}

uint64_t computePictureBufferSize(const IMetaElement& descriptor, uint32_t alignment)
{
    return computePlanesSize(descriptor, getPixelFormatPlaneCount(descriptor), alignment);
}

} // namespace QuorImageSdkTransforms::Common
