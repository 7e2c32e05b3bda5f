#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"
#include "QuorImageSdkTransforms/Common/BufferConversion/ConversionRecords.h"
#include "QuorImageSdkTransforms/Common/TransformConfigBase.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QuorImageSdkTransforms::Common::BufferConversion {

// The kernel that converts a pair of input and target formats.
enum class ConversionKernel {
    Mono,               // one float to one 16-bit value, every channel alike
    InsertAlpha,        // RGB float to RGBA 16-bit, alpha at full scale
    InsertAlphaYCC,     // RGB float to A, Y, Cb, Cr 16-bit
    InsertAlphaMonoYCC, // monochrome float to A, Y, Cb, Cr 16-bit
    AYCC2RGB,           // A, Y, Cb, Cr 16-bit to RGB float
    AYCC2RGBA,          // A, Y, Cb, Cr 16-bit to RGBA float
};

// The targets a float or 16-bit YCbCr picture can be converted to. ResultCodeInvalidValue for any other input.
const std::vector<std::string>& allowedTargetFormats(std::string_view inputFormat);

// What converting a picture to the parameters' "targetPixelFormat" needs. The descriptor must be
// an uncompressed picture track descriptor with a colour space the image cores know (Telu3 and
// Telu4 pictures count as the first). Validation (forRendering false) checks the pair and the
// colour space only; for rendering the configuration also takes the sizes, chooses the kernel
// and computes the 12-bit YCbCr matrices, offsets and signal limits of the colour space.
// Failures are thrown as Result: ResultCodeInvalidState for no parameters or a target the input
// cannot become, ResultCodeInvalidValue for an input format it does not convert or a colour space
// it does not know, ResultCodeUnknownError for a descriptor of another kind or a missing property.
class BufferConversionConfig final : public TransformConfigBase {
public:
    BufferConversionConfig(QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& metadata,
                           QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>&& parameters,
                           bool forRendering);

    const std::string& targetPixelFormat() const noexcept { return m_targetPixelFormat; }
    // Work items per row; 0 unless for rendering.
    uint64_t rowLength() const noexcept { return m_rowLength; }
    // storedHeight; 0 unless for rendering.
    uint64_t rowCount() const noexcept { return m_rowCount; }
    // Whether four 16-bit values a pixel are written from fewer input channels.
    bool insertAlpha() const noexcept { return m_insertAlpha; }
    // For rendering only.
    ConversionKernel kernel() const noexcept { return m_kernel; }
    // Bytes of an output row; for rendering only.
    uint64_t outputRowBytes() const noexcept;

    // RGB to Y, Cb, Cr in fractions of full scale, then the offsets added.
    const ConversionMatrix& rgbToYcbcr() const noexcept { return m_rgbToYcbcr; }
    const ConversionVector& rgbToYcbcrOffsets() const noexcept { return m_rgbToYcbcrOffsets; }
    // Offsets added to the 16-bit Y, Cb, Cr codes, then the matrix to RGB x 65535.
    const ConversionMatrix& ycbcrToRgb() const noexcept { return m_ycbcrToRgb; }
    const ConversionVector& ycbcrToRgbOffsets() const noexcept { return m_ycbcrToRgbOffsets; }
    // The legal Y, Cb, Cr range in fractions of full scale.
    const ConversionVector& signalMin() const noexcept { return m_signalMin; }
    const ConversionVector& signalMax() const noexcept { return m_signalMax; }

    // A clone of the input descriptor in the target pixel format.
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeOutputDescriptor() const;

private:
    void computeYcbcrConversion(int colorSpaceId);

    std::string m_targetPixelFormat;
    uint64_t m_rowLength = 0;
    uint64_t m_rowCount = 0;
    bool m_insertAlpha = false;
    ConversionKernel m_kernel = ConversionKernel::Mono;
    ConversionMatrix m_rgbToYcbcr{};
    ConversionVector m_rgbToYcbcrOffsets{};
    ConversionMatrix m_ycbcrToRgb{};
    ConversionVector m_ycbcrToRgbOffsets{};
    ConversionVector m_signalMin{};
    ConversionVector m_signalMax{};
};

} // namespace QuorImageSdkTransforms::Common::BufferConversion
