#pragma once

#include "lutFunc/cicLutFunc.h"

namespace camera_image_core {

// A display power law with a linear segment near black: evaluate turns a signal into linear
// light, ((x + offset)/(1 + offset))^power above the breakpoint and x/slope below it; the
// segment meets the power curve with the same value and derivative. inverse is the reverse.
class Pfwl : public LutFuncInv {
public:
    Pfwl(double power, double offset);

    double evaluate(double x) const override;
    void prepare() override;
    double inverse(double y) const override;

    double getPower() const { return m_power; }
    double getOffset() const { return m_offset; }
    // Breakpoint in the signal domain.
    double getBreakpoint() const { return m_breakpoint; }
    double getSlope() const { return m_slope; }

private:
    double m_power;
    double m_offset;
    double m_breakpoint;
    double m_slope;
};

} // namespace camera_image_core
