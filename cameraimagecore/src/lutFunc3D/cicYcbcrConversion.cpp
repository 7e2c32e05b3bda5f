/*
 * Wraps a VideoEncoder to hand out Y'CbCr signal ranges and conversion matrices normalised to code
 * values in [0, 1] at legal range. Each query reconfigures the stored encoder in place before
 * reading from it, so the encoder keeps the settings of the last call. Every entry point rejects a
 * null state with the illegal-value code and stops at the first failing setter, returning that
 * setter's code.
 */
#include "lutFunc3D/cicYcbcrConversion.h"

#include "colorSpace/cicColorSpace.h"
#include "error/cicErrorCode.h"

#include <cmath>

namespace camera_image_core {

namespace {

// Sets bit depth and colour space (the P3 ones mapped to BT.709 when the flag asks) and legal
// range for the given direction.
int configure(YcbcrConversionEncoder& state, int bits, int colorSpace, bool encode)
{
    VideoEncoder& encoder = state.encoder;
    // The bit depth is set first, so a failure here leaves the colour space, range and direction
    // from the previous call.
    if (const int result = encoder.setBitDepth(bits); result != 0) {
        return result;
    }
    const bool isP3 = colorSpace == ColorSpaceP3DciGamma26 || colorSpace == ColorSpaceP3D65Gamma26 ||
                      colorSpace == ColorSpaceP3D60Gamma26 || colorSpace == ColorSpaceP3D65Pq;
    // Substituting before setColorSpace matters because that setter's switch has no P3 case and
    // would reject these ids.
    if (state.mapP3ToRec709 && isP3) {
        colorSpace = ColorSpaceRec1886;
    }
    if (const int result = encoder.setColorSpace(colorSpace); result != 0) {
        return result;
    }
    encoder.setRange(EncoderRangeLegal);
    encoder.setEncodeDirection(encode);
    return ErrorCodeSuccess;
}

double codeMaximum(int bits)
{
    return std::ldexp(1.0, bits) - 1.0;
}

} // namespace

int initVideoEncoderForYcbcr(YcbcrConversionEncoder* encoder, bool mapP3ToRec709)
{
    if (encoder == nullptr) {
        return ErrorCodeIllegalValue;
    }
    // Assigning a fresh VideoEncoder restores 8-bit full-range encoding with BT.709 coefficients
    // and no colour space.
    encoder->encoder = VideoEncoder();
    encoder->mapP3ToRec709 = mapP3ToRec709;
    return ErrorCodeSuccess;
}

int getYcbcrSignalRange(YcbcrConversionEncoder* encoder, double* minimum, double* maximum, int bits)
{
    if (encoder == nullptr) {
        return ErrorCodeIllegalValue;
    }
    if (const int result = encoder->encoder.setBitDepth(bits); result != 0) {
        return result;
    }
    // Only depth, range and direction are set; the colour space stays as it was, since the signal
    // range does not use the matrix.
    encoder->encoder.setRange(EncoderRangeLegal);
    encoder->encoder.setEncodeDirection(true);
    encoder->encoder.getSignalRange(minimum, maximum);
    const double codes = codeMaximum(bits);
    for (int c = 0; c < 3; ++c) {
        minimum[c] /= codes;
        maximum[c] /= codes;
    }
    return ErrorCodeSuccess;
}

int getRgbToYcbcrMatrix(YcbcrConversionEncoder* encoder, double* matrix, double* offsets, int bits, int colorSpace)
{
    if (encoder == nullptr) {
        return ErrorCodeIllegalValue;
    }
    if (const int result = configure(*encoder, bits, colorSpace, true); result != 0) {
        return result;
    }
    encoder->encoder.getMatrixAndOffsets(matrix, offsets);
    const double codes = codeMaximum(bits);
    for (int n = 0; n < 9; ++n) {
        matrix[n] /= codes;
    }
    // The chroma offsets are set to exactly 0.5 rather than chromaOffset / codes. At 8 bits,
    // 128/255 would be slightly above one half.
    offsets[0] = encoder->encoder.getLumaOffset() / codes;
    offsets[1] = 0.5;
    offsets[2] = 0.5;
    return ErrorCodeSuccess;
}

int getYcbcrToRgbMatrix(YcbcrConversionEncoder* encoder, double* matrix, double* offsets, int bits, int colorSpace)
{
    if (encoder == nullptr) {
        return ErrorCodeIllegalValue;
    }
    if (const int result = configure(*encoder, bits, colorSpace, false); result != 0) {
        return result;
    }
    encoder->encoder.getInverseMatrixAndOffsets(matrix, offsets);
    const double codes = codeMaximum(bits);
    for (int n = 0; n < 9; ++n) {
        // The inverse columns were divided by the code-value scales, so multiplying by the code
        // maximum makes the matrix act on normalised code values.
        matrix[n] *= codes;
    }
    offsets[0] = -encoder->encoder.getLumaOffset() / codes;
    // As in the forward matrix, chroma is centred at exactly one half.
    offsets[1] = -0.5;
    offsets[2] = -0.5;
    return ErrorCodeSuccess;
}

} // namespace camera_image_core
