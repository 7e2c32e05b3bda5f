#pragma once

#include "lutFunc/cicLutFuncRgb.h"

namespace camera_image_core::multicam_mode {

// The multi-camera mode's broadcast-camera controls on Telu4 code values, per channel: white gain,
// ASC CDL with lift, pedestal, black gamma and knee. The owning image core writes the members
// directly and then calls updateDerived, which recomputes the effective per-channel values that
// evaluate reads. Channel arrays are red, green, blue.
class MulticamLog2LogRendering : public LutFuncRgb {
public:
    MulticamLog2LogRendering() = default;

    // 3001 to 3003 offsets, 3011 to 3013 slopes, 3021 to 3023 powers of red, green, blue;
    // CicSignal 4 "Unknown CDL parameter." for any other id (nothing stored).
    void setCdlParameter(unsigned id, double value);
    // whiteGain = 2^(master + channel stops), effective pedestal, black gamma and lift = master + channel.
    void updateDerived();

    void evaluate(double* r, double* g, double* b, double x) const override;

    double m_pedestalMaster = 0.0;
    double m_pedestal[3] = {0.0, 0.0, 0.0};
    double m_pedestalBreakpoint = 0.2784;
    double m_blackGammaMaster = 0.0;
    double m_blackGamma[3] = {0.0, 0.0, 0.0};
    double m_blackGammaBreakpoint = 0.2784;
    double m_blackGammaTransition = 0.25;
    double m_cdlSlope[3] = {1.0, 1.0, 1.0};
    double m_cdlOffset[3] = {0.0, 0.0, 0.0};
    double m_cdlPower[3] = {1.0, 1.0, 1.0};
    double m_knee = 0.0;
    double m_kneeBreakpoint = 0.2784;
    double m_liftMaster = 0.0;
    double m_lift[3] = {0.0, 0.0, 0.0};
    double m_whiteMasterGain = 0.0;
    double m_whiteChannelGain[3] = {0.0, 0.0, 0.0};

    double m_whiteGain[3] = {1.0, 1.0, 1.0};
    double m_effectivePedestal[3] = {0.0, 0.0, 0.0};
    double m_effectiveBlackGamma[3] = {0.0, 0.0, 0.0};
    double m_effectiveLift[3] = {0.0, 0.0, 0.0};

private:
    double applyChannel(int channel, double x) const;
    double applyPedestal(double code, double pedestal) const;
    double applyBlackGamma(double code, double amount) const;
    double applyKnee(double code) const;
};

} // namespace camera_image_core::multicam_mode
