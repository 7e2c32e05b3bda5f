#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

#include <cstdint>

namespace camera_image_core {

// Code ranges of the Y'CbCr code values (r = 2^(bitDepth - 8), M = 2^bitDepth - 1).
enum EncoderRange : int32_t {
    EncoderRangeFull = 0,             // luma 0..M, chroma centred at 128r over M
    EncoderRangeExtended = 1,         // luma r..255r - 1, chroma centred at M/2 over 254r - 1
    EncoderRangeLegal = 2,            // luma 16r..235r, chroma 16r..240r
    EncoderRangeFullScaledChroma = 3, // luma 0..M, chroma over M * 224/219
};

// RGB to Y'CbCr code values of a bit depth and code range (encode), or back (decode), through a
// BT.709, BT.2020 or caller-given matrix. No clamping either way.
class VideoEncoder : public LutFunc3D {
public:
    // Encoding, BT.709, no colour space; 8 bits at full range.
    VideoEncoder();
    VideoEncoder(int bitDepth, EncoderRange range);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // BT.709 coefficients, no colour space.
    void resetMatrix();
    // ColorSpace 0 loads the BT.709 coefficients, 1, 5, 6, 15 and 16 the BT.2020 ones; returns 3
    // for any other id (which is stored anyway) and keeps the matrix.
    int setColorSpace(int colorSpace);
    // A caller-given RGB-to-Y'CbCr matrix (colour space 12); 3 and the inverse unchanged when it is
    // singular.
    int setMatrix(const double* matrix);
    // As setMatrix, keeping the colour space.
    int setMatrixOnly(const double* matrix);
    // 3 and nothing changed for 7 bits or fewer.
    int setBitDepth(int bits);
    // Ranges outside 0 to 3 leave the code values as they were.
    void setRange(EncoderRange range);
    void setEncodeDirection(bool encode);

    // The matrix with the luma row times the luma scale and the chroma rows times the chroma
    // scale, and the offsets (luma, chroma, chroma).
    void getMatrixAndOffsets(double* matrix, double* offsets) const;
    // The inverse with its luma column divided by the luma scale and the chroma columns by the
    // chroma scale, and the negated offsets.
    void getInverseMatrixAndOffsets(double* matrix, double* offsets) const;
    // The smallest and largest code value of each component.
    void getSignalRange(double* minimum, double* maximum) const;
    // The matrix and offsets as integers: coefficients of normalised code values times
    // coefficientScale (coefficients[9] the number of coefficient bits), offsets of the code
    // values divided by 2^bitDepth times offsetScale.
    void getFixedPointMatrix(int32_t* coefficients, int32_t* offsets, unsigned coefficientScale,
                             unsigned offsetScale) const;

    bool isEncoding() const { return m_encode; }
    EncoderRange getRange() const { return m_range; }
    int getBitDepth() const { return m_bitDepth; }
    int getColorSpace() const { return m_colorSpace; }
    const double* getMatrix() const { return m_matrix; }
    const double* getInverseMatrix() const { return m_inverseMatrix; }
    double getLumaOffset() const { return m_lumaOffset; }
    double getLumaScale() const { return m_lumaScale; }
    double getChromaOffset() const { return m_chromaOffset; }
    double getChromaScale() const { return m_chromaScale; }

private:
    int loadMatrix(const double* matrix);
    void updateRange();

    bool m_encode = true;
    EncoderRange m_range = EncoderRangeFull;
    int32_t m_bitDepth = 8;
    double m_matrix[9] = {};
    double m_inverseMatrix[9] = {};
    double m_lumaOffset = 0.0;
    double m_lumaScale = 0.0;
    double m_chromaOffset = 0.0;
    double m_chromaScale = 0.0;
    int32_t m_colorSpace = 100;
};

} // namespace camera_image_core
