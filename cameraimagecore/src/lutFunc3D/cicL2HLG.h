#pragma once

#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// Hybrid log-gamma: evaluate takes display light (1.0 = 10000 cd/m^2) through the inverse of the
// system's OOTF for the display's peak luminance and encodes the scene light with the HLG OETF;
// decode is the reverse.
class L2HLG : public LutFunc3D {
public:
    L2HLG();

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // Also sets the system gamma to max(1, 1.2 + 0.42 log10(peak/1000)).
    void setPeakLuminance(double peak);
    // HLG signals to display light.
    void decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const;

    double getPeakLuminance() const { return m_peakLuminance; }
    double getSystemGamma() const { return m_systemGamma; }
    // The scene-light value that encodes to 1.0 (scene light runs from 0 to about 12).
    double getSignalScale() const { return m_signalScale; }

private:
    double oetf(double v) const;
    double inverseOetf(double e) const;

    double m_peakLuminance;
    double m_systemGamma;
    double m_a;
    double m_b;
    double m_c;
    double m_signalScale;
};

} // namespace camera_image_core
