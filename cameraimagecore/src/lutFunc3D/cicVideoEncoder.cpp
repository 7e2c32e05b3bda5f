/*
 * Converts between RGB and Y'CbCr code values as a LutFunc3D. loadMatrix keeps a row-major matrix
 * and its inverse together. updateRange derives the luma and chroma offsets and scales from the
 * bit depth and code range, and every setter of depth, range or direction calls it again. evaluate
 * encodes by applying the matrix, then scale and offset. It decodes by removing offset and scale,
 * then applying the inverse. The getters export the same mapping as scaled matrices, code ranges
 * or fixed-point integers.
 */
#include "lutFunc3D/cicVideoEncoder.h"

#include "colorSpace/cicColorConstants.h"
#include "colorSpace/cicColorSpace.h"
#include "math/cicMatrix3x3.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace camera_image_core {

namespace {

// This is the value setters return for a rejected input.
constexpr int kIllegalValue = 3;
constexpr int kMinimumBitDepth = 8;

// The BT.2020 rows of Y', Cb, Cr, formed as those of kBt709RgbToYcbcrMatrix.
constexpr double kBt2020Matrix[9] = {0.2627,
                                     0.678,
                                     0.0593,
                                     -0.13963006271925163,
                                     -0.3603699372807484,
                                     0.5,
                                     0.5,
                                     -0.4597857045978571,
                                     -0.040214295402142955};
constexpr double kLegalChromaToLumaRatio = 1.0228310502283104; // 224/219

// Rounded half away from zero; values beyond an int32 saturate (NaN gives 0) instead of
// overflowing the conversion.
int32_t roundToInt32(double value)
{
    // std::round sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp keeps
    // the following cast within int32.
    const double rounded = std::round(value);
    if (std::isnan(rounded)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

} // namespace

// The matrix is loaded first so the inverse exists, then the default 8-bit full range gives luma
// 255 * Y' and chroma 128 + 255 * C.
VideoEncoder::VideoEncoder()
{
    resetMatrix();
    updateRange();
}

VideoEncoder::VideoEncoder(int bitDepth, EncoderRange range)
    : VideoEncoder()
{
    // This writes the bit depth directly, without setBitDepth's lower limit, and calls updateRange
    // again to replace the 8-bit scales.
    m_bitDepth = bitDepth;
    m_range = range;
    updateRange();
}

void VideoEncoder::resetMatrix()
{
    loadMatrix(kBt709RgbToYcbcrMatrix);
    // Clearing the colour space after loading also turns off the custom-matrix override in
    // getFixedPointMatrix.
    m_colorSpace = ColorSpaceNone;
}

int VideoEncoder::loadMatrix(const double* matrix)
{
    copyMatrix3x3(matrix, m_matrix);
    bool ok = false;
    // The forward matrix is copied before inversion, so it is replaced even when the inversion
    // fails and 3 is returned.
    invertMatrix3x3(m_matrix, m_inverseMatrix, &ok);
    return ok ? 0 : kIllegalValue;
}

int VideoEncoder::setColorSpace(int colorSpace)
{
    // The id is stored before the switch, so an unknown id is kept even though 3 is returned and
    // the matrix stays as it was.
    m_colorSpace = colorSpace;
    switch (colorSpace) {
    case ColorSpaceRec1886:
        return loadMatrix(kBt709RgbToYcbcrMatrix);
    case ColorSpaceRec2020Gamma24:
    case ColorSpaceRec2100Pq:
    case ColorSpaceRec2100Hlg:
    case ColorSpaceRec2100PqDw203:
    case ColorSpaceRec2100HlgDw203:
        return loadMatrix(kBt2020Matrix);
    default:
        return kIllegalValue;
    }
}

int VideoEncoder::setMatrix(const double* matrix)
{
    // Marking the custom colour space makes getFixedPointMatrix copy the first luma coefficient
    // and the luma offset onto the chroma diagonal and offsets.
    m_colorSpace = ColorSpaceCustomMatrix;
    return loadMatrix(matrix);
}

int VideoEncoder::setMatrixOnly(const double* matrix)
{
    return loadMatrix(matrix);
}

int VideoEncoder::setBitDepth(int bits)
{
    // The depth is rejected before any state changes, so the earlier depth and scales stay in
    // force.
    if (bits < kMinimumBitDepth) {
        return kIllegalValue;
    }
    m_bitDepth = bits;
    updateRange();
    return 0;
}

void VideoEncoder::setRange(EncoderRange range)
{
    m_range = range;
    updateRange();
}

void VideoEncoder::setEncodeDirection(bool encode)
{
    m_encode = encode;
    updateRange();
}

void VideoEncoder::updateRange()
{
    // Powers of two as doubles: exact for every bit depth, no integer shift to overflow.
    const double maximum = std::ldexp(1.0, m_bitDepth) - 1.0;
    // r scales 8-bit code values to the bit depth. For example, at 10 bits the maximum is 1023 and
    // r is 4, so legal luma spans 64 to 64 + 876 = 940 and chroma centres on 512 over 896.
    const double r = std::ldexp(1.0, m_bitDepth - 8);
    switch (m_range) {
    case EncoderRangeFull:
        m_lumaOffset = 0.0;
        m_lumaScale = maximum;
        m_chromaOffset = 128.0 * r;
        m_chromaScale = maximum;
        break;
    // For example, at 8 bits this gives luma offset 1 and scale 253, with chroma centred at 127.5
    // over 253.
    case EncoderRangeExtended:
        m_lumaOffset = r;
        m_lumaScale = 254.0 * r - 1.0;
        m_chromaOffset = maximum / 2.0;
        m_chromaScale = 254.0 * r - 1.0;
        break;
    case EncoderRangeLegal:
        m_lumaOffset = 16.0 * r;
        m_lumaScale = 219.0 * r;
        m_chromaOffset = 128.0 * r;
        m_chromaScale = 224.0 * r;
        break;
    case EncoderRangeFullScaledChroma:
        m_lumaOffset = 0.0;
        m_lumaScale = maximum;
        m_chromaOffset = 128.0 * r;
        // For example, at 8 bits the chroma scale is 255 * 224/219, about 260.8, while luma keeps
        // 0..255.
        m_chromaScale = maximum * kLegalChromaToLumaRatio;
        break;
    }
}

void VideoEncoder::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    if (m_encode) {
        double y = 0.0;
        double cb = 0.0;
        double cr = 0.0;
        // Encoding example with the BT.2020 rows, whose luma row sums to 1 and chroma rows to 0:
        // at 8-bit legal range, white (1, 1, 1) gives Y' = 16 + 219 = 235 and Cb = Cr = 128.
        multiplyMatrix3x3Vector(m_matrix, &y, &cb, &cr, r, g, b);
        *rOut = y * m_lumaScale + m_lumaOffset;
        *gOut = cb * m_chromaScale + m_chromaOffset;
        *bOut = cr * m_chromaScale + m_chromaOffset;
        return;
    }
    // Decoding reverses the order: each component first loses its offset and is divided by its
    // scale, then the inverse matrix gives RGB.
    multiplyMatrix3x3Vector(m_inverseMatrix, rOut, gOut, bOut, (r - m_lumaOffset) / m_lumaScale,
                            (g - m_chromaOffset) / m_chromaScale, (b - m_chromaOffset) / m_chromaScale);
}

void VideoEncoder::prepare() {}

void VideoEncoder::getMatrixAndOffsets(double* matrix, double* offsets) const
{
    for (int c = 0; c < 3; ++c) {
        // Scaling rows, the luma row by the luma scale and both chroma rows by the chroma scale,
        // makes matrix times RGB plus the offsets give code values directly.
        matrix[c] = m_matrix[c] * m_lumaScale;
        matrix[3 + c] = m_matrix[3 + c] * m_chromaScale;
        matrix[6 + c] = m_matrix[6 + c] * m_chromaScale;
    }
    offsets[0] = m_lumaOffset;
    offsets[1] = m_chromaOffset;
    offsets[2] = m_chromaOffset;
}

void VideoEncoder::getInverseMatrixAndOffsets(double* matrix, double* offsets) const
{
    for (int row = 0; row < 3; ++row) {
        // Here the columns are scaled instead, because the inverse is applied to (code - offset) /
        // scale. The negated offsets are added to the codes before this matrix.
        matrix[3 * row] = m_inverseMatrix[3 * row] / m_lumaScale;
        matrix[3 * row + 1] = m_inverseMatrix[3 * row + 1] / m_chromaScale;
        matrix[3 * row + 2] = m_inverseMatrix[3 * row + 2] / m_chromaScale;
    }
    offsets[0] = -m_lumaOffset;
    offsets[1] = -m_chromaOffset;
    offsets[2] = -m_chromaOffset;
}

void VideoEncoder::getSignalRange(double* minimum, double* maximum) const
{
    // At legal range this gives 16r..235r for luma and 16r..240r for chroma, each chroma bound
    // being the luma offset plus the chroma scale.
    minimum[0] = minimum[1] = minimum[2] = m_lumaOffset;
    maximum[0] = m_lumaOffset + m_lumaScale;
    maximum[1] = maximum[2] = m_lumaOffset + m_chromaScale;
}

void VideoEncoder::getFixedPointMatrix(int32_t* coefficients, int32_t* offsets, unsigned coefficientScale,
                                       unsigned offsetScale) const
{
    // The tenth slot holds the coefficient bit count. A coefficientScale of 2^n - 1 gives
    // log2(2^n) = n, for example 4095 gives 12; other scales are truncated.
    coefficients[9] = static_cast<int32_t>(std::log2(static_cast<double>(coefficientScale) + 1.0));
    const double maximum = std::ldexp(1.0, m_bitDepth) - 1.0;
    const double codeCount = std::ldexp(1.0, m_bitDepth);
    // Dividing by the code maximum makes the coefficients act on code values normalised to [0, 1].
    // For example, at 8-bit legal range the luma factor is 219/255, about 0.859.
    const double lumaScale = m_lumaScale / maximum;
    const double chromaScale = m_chromaScale / maximum;
    const double scale = coefficientScale;
    for (int c = 0; c < 3; ++c) {
        coefficients[c] = roundToInt32(lumaScale * m_matrix[c] * scale);
    }
    for (int n = 3; n < 9; ++n) {
        coefficients[n] = roundToInt32(chromaScale * m_matrix[n] * scale);
    }
    // Offsets divide by 2^bitDepth rather than its maximum. For example, legal luma 16r over 256r
    // is 0.0625 of offsetScale at every bit depth.
    offsets[0] = roundToInt32(m_lumaOffset / codeCount * offsetScale);
    offsets[1] = offsets[2] = roundToInt32(m_chromaOffset / codeCount * offsetScale);
    if (m_colorSpace == ColorSpaceCustomMatrix) {
        // For a custom matrix, the Cb and Cr diagonal coefficients take the first luma coefficient
        // and both chroma offsets take the luma offset, replacing the values computed above.
        coefficients[4] = coefficients[0];
        coefficients[8] = coefficients[0];
        offsets[1] = offsets[2] = offsets[0];
    }
}

} // namespace camera_image_core
