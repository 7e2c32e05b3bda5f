#pragma once

#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutOrder.h"

#include <cstdint>

namespace camera_image_core {

// A function of one value to an RGB triple (r = g = b = x in this base class).
class LutFuncRgb {
public:
    LutFuncRgb() = default;
    virtual ~LutFuncRgb() = default;

    virtual void evaluate(double* r, double* g, double* b, double x) const;
    virtual void prepare();

    // 3 * count values at the accumulated positions over [0, 1], in the given order.
    void sample(int count, double* out, LutOrder order) const;
    // As sample, each channel clamped to [0, 1], times maxValue, rounded.
    void sampleToInt16(int count, uint16_t* out, LutOrder order, int maxValue) const;
};

// Three one-value functions, one per output channel, all fed the same input. The functions are
// not owned.
class LutFuncTriple : public LutFuncRgb {
public:
    LutFuncTriple();
    LutFuncTriple(const LutFunc* red, const LutFunc* green, const LutFunc* blue);

    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;
    // Channel index 0 red, 1 green, 2 blue; other indices are ignored.
    virtual void setFunction(int index, const LutFunc* function);
    // The channel's function; null for an index outside 0 to 2.
    virtual const LutFunc* getFunction(int index) const;

    void setFunctions(const LutFunc* red, const LutFunc* green, const LutFunc* blue);

private:
    const LutFunc* m_functions[3];
};

// Per channel outer_c(inner_c(x)): the inner function is evaluated once, the outer function once
// per channel at that channel's inner value. Neither is owned.
class RgbLutComposite : public LutFuncRgb {
public:
    RgbLutComposite();
    RgbLutComposite(const LutFuncRgb* outer, const LutFuncRgb* inner);

    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;

    void setOuter(const LutFuncRgb* outer) { m_outer = outer; }
    void setInner(const LutFuncRgb* inner) { m_inner = inner; }

private:
    const LutFuncRgb* m_outer;
    const LutFuncRgb* m_inner;
};

// The shared identity (its name is part of the library's interface, like identityLutFunc).
extern const LutFuncRgb identityLutFuncRgb; // NOLINT(readability-identifier-naming)

} // namespace camera_image_core
