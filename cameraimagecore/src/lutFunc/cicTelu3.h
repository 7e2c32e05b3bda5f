#pragma once

#include "lutFunc/cicLutFunc.h"

#include <string>

namespace camera_image_core {

// The encoding parameters of a Telu3 curve, given at its nominal exposure index.
struct Telu3Params {
    double nominalSpeed = 0.0; // exposure index at which the parameters hold
    double blackSignal = 0.0;  // linear signal of black
    double graySignal = 0.0;   // linear signal of 18 % grey at the nominal speed
    double encodingGain = 0.0;
    double encodingOffset = 0.0;
    double encodingBlack = 0.0; // code value of black
    double cutPoint = 0.0;      // lower end of the logarithmic segment, black-adjusted linear domain
};

// The parameters of the first-generation SDK image core (its name is part of the library's interface).
extern const Telu3Params telu3ParamsGray010; // NOLINT(readability-identifier-naming)

// The first-generation log curve: evaluate encodes linear light into a normalised code value,
// with a linear toe below the cut point and a soft highlight roll-off above code 0.8 once the
// raw code of linear 1.0 exceeds 1; inverse decodes. The encoding follows the exposure index.
class Telu3 : public LutFuncInv {
public:
    // An exposure index below 1 (0 included) builds the curve at the nominal speed.
    Telu3(const Telu3Params& params, double exposureIndex);

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double code) const override;

    // Re-targets the curve; false when the index is below 1 or gives the current gain.
    bool setExposureIndex(double exposureIndex);
    // Replaces the grey signal at the nominal speed; the scene-linear scale is kept.
    void setGraySignal(double graySignal);

    // (inverse(code) - blackSignal) scaled so that grey becomes 0.18.
    double toSceneLinear(double code) const;
    double encodeAboveBlack(double x) const;
    double oneStopOverGrayCode() const;
    // The parameters and derived values as "Name:value" items joined by separator, ending in a NUL.
    std::string dump(const std::string& separator) const;

    const Telu3Params& getParams() const { return m_params; }
    double getExposureGain() const { return m_exposureGain; }
    double getGraySignal() const { return m_graySignal; }
    double getEncodingGain() const { return m_encodingGain; }
    double getEncodingOffset() const { return m_encodingOffset; }
    double getBlackOffset() const { return m_blackOffset; }
    // The raw (un-rolled-off) code of linear 1.0.
    double getMaxValue() const { return m_maxValue; }

private:
    double encodeRaw(double x) const;
    double decodeRaw(double code) const;

    Telu3Params m_params;
    double m_exposureGain = 0.0;
    double m_graySignal = 0.0;
    double m_encodingGain = 0.0;
    double m_encodingOffset = 0.0;
    double m_blackOffset = 0.0;
    double m_linSlope = 0.0;
    double m_linOffset = 0.0;
    double m_maxValue = 0.0;
    double m_sceneLinearScale = 0.0;
};

} // namespace camera_image_core
