#pragma once

#include "lutFunc/cicLutFuncRgb.h"

#include <vector>

namespace camera_image_core::quorcore {

// The QUORCORE log decoding curves as a linear RGB function with white-balance gains: a code x in
// [0, 1] picks the nearest entry of each channel's curve, which is scaled by the channel's gain
// about the linear data offset. The curves are not owned; the owner sets them (and the offset and
// gains) before the first evaluation, each with at least one entry.
class QuorcoreLogInverseWithWhiteBalance : public LutFuncRgb {
public:
    QuorcoreLogInverseWithWhiteBalance() = default;

    void evaluate(double* r, double* g, double* b, double x) const override;

    void setCurves(const std::vector<double>* red, const std::vector<double>* green, const std::vector<double>* blue);
    void setOffset(double offset) { m_offset = offset; }
    void setGains(double red, double green, double blue);

private:
    const std::vector<double>* m_redCurve = nullptr;
    const std::vector<double>* m_greenCurve = nullptr;
    const std::vector<double>* m_blueCurve = nullptr;
    double m_offset = 0.0;
    double m_redGain = 1.0;
    double m_greenGain = 1.0;
    double m_blueGain = 1.0;
};

} // namespace camera_image_core::quorcore
