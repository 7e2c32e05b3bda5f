/*
 * Builds the scaler's per-picture constants from the input descriptor. bufferScalerChannels maps a
 * pixel format to floats per pixel. The constructor uses that count to turn the stored width into
 * floats per row, then reads the colour space's transfer curve to pick the clamp bound. Every
 * failure leaves as a thrown Result, so a config that exists has its row sizes and bound set from
 * the descriptor.
 */
#include "QuorImageSdkTransforms/Common/BufferScaler/BufferScalerConfig.h"

#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"

#include <string>
#include <string_view>
#include <utility>

namespace QuorImageSdkTransforms::Common::BufferScaler {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;

// Formats are compared in the order RGB, RGBA, monochrome. A format matching none of them returns
// 0, which both the constructor and the factory treat as unsupported rather than as a zero-width
// row.
uint32_t bufferScalerChannels(std::string_view pixelFormat)
{
    if (pixelFormat == Meta::metaValuePixelFormatRgbFloatInterleaved()) {
        return 3;
    }
    if (pixelFormat == Meta::metaValuePixelFormatRgbaFloatInterleaved()) {
        return 4;
    }
    if (pixelFormat == Meta::metaValuePixelFormatMonochromeFloat()) {
        return 1;
    }
    return 0;
}

BufferScalerConfig::BufferScalerConfig(QuorImageSdk::SharedPtr<Meta::IMetaElement>&& metadata,
                                       QuorImageSdk::SharedPtr<Meta::IMetaElement>&& parameters)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    const Meta::IMetaElement& descriptor = requireMetadata(TransformKind::BufferScaler);
    m_rowCount = descriptor.getRequiredPropertyAs<uint64_t>(Meta::metaKeyStoredHeight());
    m_rowElements = descriptor.getRequiredPropertyAs<uint64_t>(Meta::metaKeyStoredWidth());
    const auto format = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    const uint32_t channels = bufferScalerChannels(format);
    // The format is checked before any use of the channel count, so an unsupported format never
    // yields a row of zero floats.
    if (channels == 0) {
        const std::string message = "BufferScalerTransform does not support '" + format + "' pixel format.";
        throw Result(QuorImageSdk::ResultCodeInvalidFormat, message.c_str());
    }
    // The multiplication comes after the format check, so rowElements counts floats, not pixels: a
    // stored width of 1920 in RGBA gives 7680.
    m_rowElements *= channels;

    const Meta::IMetaElement* colorSpace = descriptor.getSubElement(Meta::metaTagColorSpace(), 0);
    if (!colorSpace) {
        throw Result(QuorImageSdk::ResultCodeInvalidFormat,
                     "BufferScaler needs the transfer curve of the picture's 'colorSpace' element, and the "
                     "descriptor has none.");
    }
    const auto curve = colorSpace->getRequiredPropertyAs<std::string>(Meta::metaKeyTransferCurve());
    // Both bounds are derived from m_scale, which still holds its default here; for Telu3, 65535 x
    // (1/65535) gives 1.0 up to float rounding.
    m_maxValue = curve == Meta::metaValueTransferCurveTelu3() ? m_scale * 65535.0f : m_scale * 75365.25f;
}

} // namespace QuorImageSdkTransforms::Common::BufferScaler
