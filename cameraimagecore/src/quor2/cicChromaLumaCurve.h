#pragma once

#include "math/cicCubicSpline.h"

namespace camera_image_core {

// Compresses chroma magnitude: max(0, spline(x) * gain), no upper limit. Four presets.
class ChromaCurve {
public:
    ChromaCurve();

    // Presets 0 to 3; any other value is preset 0.
    void setPreset(int preset);
    void resetPreset();
    void setGain(double gain) { m_gain = gain; }
    double evaluate(double x) const;

private:
    CubicSpline m_spline;
    double m_gain = 1.0;
};

// Limits chroma as a function of luma, with one curve for SDR and one for HDR targets; the HDR
// curve depends on the peak luminance (1000, 2000 or 4000 cd/m^2). Clamped to [0, 1].
class ChromaLumaCurve {
public:
    ChromaLumaCurve();

    // Writes the SDR knots and selects the SDR curve.
    void initSdrCurve();
    // Writes the HDR knots for the current peak; the selection is unchanged. CicSignal 3 for
    // another peak, after the abscissae and before the values are written.
    void updateHdrCurve();
    // 0 selects the SDR curve, 1 the HDR curve; other modes change nothing.
    void setMode(int mode);
    void setPeakLuminance(double peak);
    double evaluate(double x) const;

private:
    CubicSpline m_sdrSpline;
    CubicSpline m_hdrSpline;
    bool m_hdrSelected = false;
    double m_peakLuminance = 1000.0;
};

} // namespace camera_image_core
