#pragma once

#include "lutFunc3D/cicVideoEncoder.h"

namespace camera_image_core {

// The state of the buffer conversion's Y'CbCr set-up: an encoder and whether the P3 colour
// spaces (2, 3, 4, 13) take the BT.709 coefficients.
struct YcbcrConversionEncoder {
    VideoEncoder encoder;
    bool mapP3ToRec709 = false;
};

// The functions below return 0 or the code of the failing step (3 for a null encoder). Matrices
// and offsets are normalised to code values in [0, 1] of the given bit depth at legal range.

// Resets the encoder to its defaults and stores the flag.
int initVideoEncoderForYcbcr(YcbcrConversionEncoder* encoder, bool mapP3ToRec709);
// The smallest and largest normalised code value of Y', Cb and Cr.
int getYcbcrSignalRange(YcbcrConversionEncoder* encoder, double* minimum, double* maximum, int bits);
// Normalised RGB to normalised Y'CbCr: matrix and offsets (luma black, 0.5, 0.5).
int getRgbToYcbcrMatrix(YcbcrConversionEncoder* encoder, double* matrix, double* offsets, int bits, int colorSpace);
// Normalised Y'CbCr to normalised RGB: matrix and the negated offsets, applied before it.
int getYcbcrToRgbMatrix(YcbcrConversionEncoder* encoder, double* matrix, double* offsets, int bits, int colorSpace);

} // namespace camera_image_core
