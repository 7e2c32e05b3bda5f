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

    double pedestalMaster = 0.0;
    double pedestal[3] = {0.0, 0.0, 0.0};
    double pedestalBreakpoint = 0.2784;
    double blackGammaMaster = 0.0;
    double blackGamma[3] = {0.0, 0.0, 0.0};
    double blackGammaBreakpoint = 0.2784;
    double blackGammaTransition = 0.25;
    double cdlSlope[3] = {1.0, 1.0, 1.0};
    double cdlOffset[3] = {0.0, 0.0, 0.0};
    double cdlPower[3] = {1.0, 1.0, 1.0};
    double knee = 0.0;
    double kneeBreakpoint = 0.2784;
    double liftMaster = 0.0;
    double lift[3] = {0.0, 0.0, 0.0};
    double whiteMasterGain = 0.0;
    double whiteChannelGain[3] = {0.0, 0.0, 0.0};

    double whiteGain[3] = {1.0, 1.0, 1.0};
    double effectivePedestal[3] = {0.0, 0.0, 0.0};
    double effectiveBlackGamma[3] = {0.0, 0.0, 0.0};
    double effectiveLift[3] = {0.0, 0.0, 0.0};

private:
    double applyChannel(int channel, double x) const;
    double applyPedestal(double code, double amount) const;
    double applyBlackGamma(double code, double amount) const;
    double applyKnee(double code) const;
};

} // namespace camera_image_core::multicam_mode
