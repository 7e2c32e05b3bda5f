#pragma once

#include "lutFunc3D/cicLut3D.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "multicamMode/cicItuOdt.h"

#include <cstdint>

namespace camera_image_core::multicam_mode {

// The multi-camera display rendering: the analytic ItuOdt blended with the embedded cinema-knee
// cube of the same target. A mix of 1 gives the cube alone, 0 the analytic transform. Starts at
// target 0 (Rec.1886). Evaluated by one thread at a time.
class CinemaKneeLut : public LutFunc3D {
public:
    CinemaKneeLut();

    // 3 for an id that is not an ItuOdt target (nothing changes then), else 0.
    int setColorSpace(unsigned id);
    int getColorSpace() const { return m_colorSpace; }

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    // Blend factor of the cube over the analytic result (cinema knee intensity); any value is
    // kept and acts clamped to [0, 1].
    void setMix(double mix) { m_mix = mix; }
    double getMix() const { return m_mix; }

private:
    double m_mix = 1.0;
    int32_t m_colorSpace = 100;
    Lut3D m_cube;
    ItuOdt m_odt;
};

} // namespace camera_image_core::multicam_mode
