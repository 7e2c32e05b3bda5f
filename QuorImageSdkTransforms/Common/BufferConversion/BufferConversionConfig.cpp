/*
 * Builds the buffer conversion's configuration from a picture descriptor and parameters. First the
 * target format is checked against the input format's allowed list, then the descriptor's colour
 * space is resolved to an image-core id. For rendering, the constructor also reads the sizes,
 * picks the conversion kernel from the format pair and fetches the 12-bit YCbCr matrices, offsets
 * and signal range from an image-core encoder. outputRowBytes then turns the kernel and row length
 * into bytes per output row.
 */
#include "QuorImageSdkTransforms/Common/BufferConversion/BufferConversionConfig.h"

#include "QuorImageSdk/Metadata/MetaElementPath.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdkTransforms/Common/CicColorSpaceIds.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "QuorImageSdkTransforms/Common/TransformVocabulary.h"
#include "lutFunc3D/cicYcbcrConversion.h"

#include <algorithm>
#include <utility>

namespace QuorImageSdkTransforms::Common::BufferConversion {

namespace Meta = QuorImageSdk::Metadata;
using QuorImageSdk::Result;

namespace {

// The YCbCr matrices are those of 12-bit legal-range video.
constexpr int kYcbcrBits = 12;

// Takes the vocabulary accessor itself and calls it here, so each call site names the format
// function alone.
bool isFormat(std::string_view format, const char* (*value)())
{
    return format == value();
}

// The image-core colour space of the descriptor's "colorSpace": the Telu curves count as the
// first; every other triple must be one the image cores know.
int colorSpaceId(Meta::IMetaElement& descriptor)
{
    const Meta::MetaElementPath path = Meta::MetaElementPath(descriptor).getSubPath(Meta::metaTagColorSpace());
    const Meta::IMetaElement& colorSpace = path.getElement();
    const auto curve = colorSpace.getRequiredPropertyAs<std::string>(Meta::metaKeyTransferCurve());
    // Telu3 and Telu4 return 0 before primaries and white point are read, so those two properties
    // are not needed for them.
    if (curve == Meta::metaValueTransferCurveTelu3() || curve == Meta::metaValueTransferCurveTelu4()) {
        return 0;
    }
    const auto primaries = colorSpace.getRequiredPropertyAs<std::string>(Meta::metaKeyPrimaries());
    const auto whitePoint = colorSpace.getRequiredPropertyAs<std::string>(Meta::metaKeyWhitePoint());
    int id = 0;
    // The lookup reports success by its return value and writes the id through its last argument;
    // an unknown triple is refused with ResultCodeInvalidValue.
    if (!findCicColorSpaceId(ColorSpaceTriple{primaries.c_str(), whitePoint.c_str(), curve.c_str()}, id)) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue, "BufferConversion: Invalid TransferCurve");
    }
    return id;
}

ConversionMatrix toFloats(const double (&matrix)[9])
{
    ConversionMatrix result{};
    std::transform(std::begin(matrix), std::end(matrix), result.m, [](double v) { return static_cast<float>(v); });
    return result;
}

// factor multiplies each element after narrowing; for example, an element of 0.5 with 65535
// becomes 32767.5.
ConversionVector toFloats(const double (&vector)[3], float factor = 1.0f)
{
    ConversionVector result{};
    std::transform(std::begin(vector), std::end(vector), result.v,
                   [factor](double v) { return static_cast<float>(v) * factor; });
    return result;
}

} // namespace

const std::vector<std::string>& allowedTargetFormats(std::string_view inputFormat)
{
    // Function-local statics, built on the first call, so the returned references stay valid for
    // the program's lifetime.
    static const std::vector<std::string> fromRgb = {
        Meta::metaValuePixelFormatRgbUshortInterleaved(),
        Meta::metaValuePixelFormatRgbaUshortInterleaved(),
        Meta::metaValuePixelFormatAycbcrUshortInterleaved(),
    };
    static const std::vector<std::string> fromMonochrome = {
        Meta::metaValuePixelFormatMonochromeUshort(),
        Meta::metaValuePixelFormatAycbcrUshortInterleaved(),
    };
    static const std::vector<std::string> fromYcbcr = {
        Meta::metaValuePixelFormatRgbFloatInterleaved(),
        Meta::metaValuePixelFormatRgbaFloatInterleaved(),
    };
    // Only these three inputs have a list; any other format reaches the throw below.
    if (isFormat(inputFormat, Meta::metaValuePixelFormatRgbFloatInterleaved)) {
        return fromRgb;
    }
    if (isFormat(inputFormat, Meta::metaValuePixelFormatMonochromeFloat)) {
        return fromMonochrome;
    }
    if (isFormat(inputFormat, Meta::metaValuePixelFormatAycbcrUshortInterleaved)) {
        return fromYcbcr;
    }
    const std::string message =
        "Buffer Conversion supports only rgb_float_interleaved and monochrome_float input formats. Provided '" +
        std::string(inputFormat) + "'.";
    throw Result(QuorImageSdk::ResultCodeInvalidValue, message.c_str());
}

BufferConversionConfig::BufferConversionConfig(QuorImageSdk::SharedPtr<Meta::IMetaElement>&& metadata,
                                               QuorImageSdk::SharedPtr<Meta::IMetaElement>&& parameters,
                                               bool forRendering)
    : TransformConfigBase(std::move(metadata), std::move(parameters))
{
    // The target format comes from the parameters, so their absence is refused before the
    // descriptor is read.
    if (!getParameters()) {
        throw Result(QuorImageSdk::ResultCodeInvalidState, "Missing parameters.");
    }
    Meta::IMetaElement& descriptor = requireMetadata(TransformKind::BufferConversion);
    const auto input = descriptor.getRequiredPropertyAs<std::string>(Meta::metaKeyPixelFormat());
    auto target = getParameters()->getRequiredPropertyAs<std::string>(metaKeyTargetPixelFormat());

    const std::vector<std::string>& targets = allowedTargetFormats(input);
    // A target outside the input's list is refused with ResultCodeInvalidState; for example, RGBA
    // float is not allowed from RGB float.
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) {
        const std::string message = "BufferConversionTransform doesn't support target pixel format '" + target + "'.";
        throw Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
    if (std::string_view(descriptor.getTag()) != Meta::metaTagUncompressedPictureTrackDescriptor()) {
        throw Result(QuorImageSdk::ResultCodeUnknownError,
                     "Invalid IMetaElement for makeUncompressedPictureTrackDescriptor.");
    }
    // Resolved in validation too, so an unknown colour space fails even when not rendering; the id
    // itself is only used for the YCbCr matrices.
    const int colorSpace = colorSpaceId(descriptor);
    m_targetPixelFormat = std::move(target);
    // Validation stops here: sizes, kernel and matrices keep their defaults of 0, Mono and zeros.
    if (!forRendering) {
        return;
    }

    m_rowCount = descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight());
    m_rowLength = descriptor.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredWidth());
    const bool fromRgb = isFormat(input, Meta::metaValuePixelFormatRgbFloatInterleaved);
    const bool fromMonochrome = isFormat(input, Meta::metaValuePixelFormatMonochromeFloat);
    const bool toYcbcr = isFormat(m_targetPixelFormat, Meta::metaValuePixelFormatAycbcrUshortInterleaved);
    // RGB float to RGBA ushort inserts alpha, RGB or monochrome float to AYCbCr goes through
    // YCbCr, and the allowed lists make the two float targets reachable only from AYCbCr input.
    if (fromRgb && isFormat(m_targetPixelFormat, Meta::metaValuePixelFormatRgbaUshortInterleaved)) {
        m_kernel = ConversionKernel::InsertAlpha;
    } else if (fromRgb && toYcbcr) {
        m_kernel = ConversionKernel::InsertAlphaYCC;
    } else if (fromMonochrome && toYcbcr) {
        m_kernel = ConversionKernel::InsertAlphaMonoYCC;
    } else if (isFormat(m_targetPixelFormat, Meta::metaValuePixelFormatRgbFloatInterleaved)) {
        m_kernel = ConversionKernel::AYCC2RGB;
    } else if (isFormat(m_targetPixelFormat, Meta::metaValuePixelFormatRgbaFloatInterleaved)) {
        m_kernel = ConversionKernel::AYCC2RGBA;
    } else {
        // A 16-bit RGB or monochrome target: each float of the row on its own.
        m_kernel = ConversionKernel::Mono;
        // Mono converts each float of the row on its own, so the row length becomes pixels times
        // channels: 1920 pixels with 3 channels make 5760 work items.
        m_rowLength *= getPixelFormatChannelCount(descriptor);
    }
    m_insertAlpha = m_kernel == ConversionKernel::InsertAlpha || m_kernel == ConversionKernel::InsertAlphaYCC ||
                    m_kernel == ConversionKernel::InsertAlphaMonoYCC;
    // Run for every kernel, Mono included, so a colour space the encoder has no matrix for fails
    // rendering even without YCbCr.
    computeYcbcrConversion(colorSpace);
}

uint64_t BufferConversionConfig::outputRowBytes() const noexcept
{
    // Mono writes 2 bytes per work item, the three alpha kernels four 2-byte values per pixel,
    // AYCC2RGB three floats and AYCC2RGBA four floats; 1920 pixels with InsertAlpha give 1920 x 8
    // = 15360 bytes.
    switch (m_kernel) {
    case ConversionKernel::Mono:
        return m_rowLength * 2;
    case ConversionKernel::InsertAlpha:
    case ConversionKernel::InsertAlphaYCC:
    case ConversionKernel::InsertAlphaMonoYCC:
        return m_rowLength * 8;
    case ConversionKernel::AYCC2RGB:
        return m_rowLength * 12;
    case ConversionKernel::AYCC2RGBA:
        return m_rowLength * 16;
    }
    // Reached only for a value outside the enum.
    return 0;
}

QuorImageSdk::SharedPtr<Meta::IMetaElement> BufferConversionConfig::makeOutputDescriptor() const
{
    // The descriptor is cloned and then given the target pixel format, so the input descriptor
    // itself is not modified.
    auto output = getMetadata()->clone(nullptr);
    output->setPropertyAs(Meta::metaKeyPixelFormat(), m_targetPixelFormat.c_str());
    return output;
}

void BufferConversionConfig::computeYcbcrConversion(int colorSpaceId)
{
    camera_image_core::YcbcrConversionEncoder encoder;
    // The one encoder set up here serves the matrix, range and inverse queries below.
    camera_image_core::initVideoEncoderForYcbcr(&encoder, true);
    double matrix[9] = {};
    double offsets[3] = {};
    // A non-zero return means the encoder has no RGB-to-YCbCr matrix for this colour space and bit
    // depth.
    if (camera_image_core::getRgbToYcbcrMatrix(&encoder, matrix, offsets, kYcbcrBits, colorSpaceId) != 0) {
        throw Result(QuorImageSdk::ResultCodeInvalidValue,
                     "BufferConversion: Invalid Target Colorspace for YCbCr conversion");
    }
    m_rgbToYcbcr = toFloats(matrix);
    m_rgbToYcbcrOffsets = toFloats(offsets);

    double lower[3] = {};
    double upper[3] = {};
    camera_image_core::getYcbcrSignalRange(&encoder, lower, upper, kYcbcrBits);
    m_signalMin = toFloats(lower);
    m_signalMax = toFloats(upper);

    double inverse[9] = {};
    double inverseOffsets[3] = {};
    camera_image_core::getYcbcrToRgbMatrix(&encoder, inverse, inverseOffsets, kYcbcrBits, colorSpaceId);
    m_ycbcrToRgb = toFloats(inverse);
    // Only the inverse offsets are scaled by 65535, to 16-bit code units, since they are added to
    // the 16-bit Y, Cb, Cr codes.
    m_ycbcrToRgbOffsets = toFloats(inverseOffsets, 65535.0f);
}

} // namespace QuorImageSdkTransforms::Common::BufferConversion
