#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// The slope/offset/power curve of a colour decision list: clamp01(x * slope + offset) raised to
// the power. A power of exactly 1 skips the power in both directions.
class LutFuncCdl : public LutFuncInv {
public:
    LutFuncCdl(double slope, double offset, double power);

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double y) const override;

    void setSlope(double slope) { m_slope = slope; }
    void setOffset(double offset) { m_offset = offset; }
    void setPower(double power) { m_power = power; }

private:
    double m_slope;
    double m_offset;
    double m_power;
};

// Sets one parameter of a red, green, blue triple of CDL curves: 3001-3003 offsets, 3011-3013
// slopes, 3021-3023 powers; CicSignal 4 "Unknown parameter" for any other id.
void setCdlTripleParameter(LutFuncCdl& red, LutFuncCdl& green, LutFuncCdl& blue, unsigned id, double value);

} // namespace camera_image_core
