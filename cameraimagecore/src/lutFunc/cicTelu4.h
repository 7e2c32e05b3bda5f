#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// The parameters of a Telu4 curve.
struct Telu4Params {
    double nominalSpeed = 0.0; // exposure index of unit gain
    double toeConstant = 0.0;  // the code value that the logarithm maps linear 0 to
    double codeOffset = 0.0;   // added to the scaled linear value before the logarithm
};

// The parameters of the second-generation and camera-internal image cores (its name is part of
// the library's interface). Its toe constant is the single-precision value of 95/1023.
extern const Telu4Params telu4Params; // NOLINT(readability-identifier-naming)

// The second-generation log curve: linear light scaled by the exposure gain (1.0 at code
// 262128 = 2^18 - 16) encoded on a log2 scale of 14 stops. No linear toe and no roll-off.
class Telu4 : public LutFuncInv {
public:
    // An exposure index below 1 (0 included) builds the curve at the nominal speed.
    Telu4(const Telu4Params& params, double exposureIndex);

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double code) const override;

    // Stores the index; true when it is at least 1 and changes the exposure gain.
    bool setExposureIndex(double exposureIndex);
    double getExposureIndex() const { return m_exposureIndex; }
    // Camera types 2, 3, 4, 5, 8 and 9 encode with an extra gain factor.
    void setCameraType(int cameraType);
    double getExposureGain() const { return m_exposureGain; }
    double getEffectiveGain() const;
    const Telu4Params& getParams() const { return m_params; }

    // The encoding of a value that already includes gain and offset.
    double encodeScaled(double v) const;

private:
    Telu4Params m_params;
    double m_exposureGain = 0.0;
    double m_exposureIndex = 0.0;
    double m_modeFactor = 1.0;
};

// The exposure-independent Telu4 curve with a linear segment below code 0.
double telu4Decode(double code);
double telu4Encode(double linear);
// out[i] = telu4Decode at the accumulated positions over [0, 1], as floats.
void sampleTelu4DecodeTable(const unsigned& count, float* out);

} // namespace camera_image_core
