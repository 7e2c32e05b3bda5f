/*
 * Provides the RGB function family: an identity base class, a triple of per-channel scalar
 * functions and a per-channel composition of two RGB functions. The base class's sample and
 * sampleToInt16 call the virtual evaluate at accumulated positions, so every subclass is tabulated
 * through the same path, with lutChannelIndex placing each channel in the requested order. The
 * triple and the composite hold pointers they do not own, which must outlive them.
 */
#include "lutFunc/cicLutFuncRgb.h"

#include "lutFunc/cicLutSampling.h"

namespace camera_image_core {

// The default for both pointers of RgbLutComposite; evaluate is const, so one shared instance
// serves every user.
const LutFuncRgb identityLutFuncRgb{};

void LutFuncRgb::evaluate(double* r, double* g, double* b, double x) const
{
    *r = x;
    *g = x;
    *b = x;
}

void LutFuncRgb::prepare() {}

void LutFuncRgb::sample(int count, double* out, LutOrder order) const
{
    // A count of zero or less writes nothing. Count 5 gives step 0.25 and positions 0, 0.25, 0.5,
    // 0.75 and 1, up to accumulated rounding.
    const size_t entries = count > 0 ? static_cast<size_t>(count) : 0;
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (size_t i = 0; i < entries; ++i, x += step) {
        double rgb[3];
        evaluate(&rgb[0], &rgb[1], &rgb[2], x);
        for (int c = 0; c < 3; ++c) {
            out[lutChannelIndex(order, i, entries, c)] = rgb[c];
        }
    }
}

void LutFuncRgb::sampleToInt16(int count, uint16_t* out, LutOrder order, int maxValue) const
{
    const size_t entries = count > 0 ? static_cast<size_t>(count) : 0;
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (size_t i = 0; i < entries; ++i, x += step) {
        double rgb[3];
        evaluate(&rgb[0], &rgb[1], &rgb[2], x);
        for (int c = 0; c < 3; ++c) {
            // quantiseSample clamps before scaling, so 0.5 with maxValue 1023 gives 511.5 + 0.5,
            // stored as 512.
            out[lutChannelIndex(order, i, entries, c)] = static_cast<uint16_t>(quantiseSample(rgb[c], maxValue));
        }
    }
}

LutFuncTriple::LutFuncTriple()
    : m_functions{&identityLutFunc, &identityLutFunc, &identityLutFunc}
{
}

LutFuncTriple::LutFuncTriple(const LutFunc* red, const LutFunc* green, const LutFunc* blue)
    : LutFuncTriple()
{
    setFunctions(red, green, blue);
}

void LutFuncTriple::evaluate(double* r, double* g, double* b, double x) const
{
    *r = m_functions[0]->evaluate(x);
    *g = m_functions[1]->evaluate(x);
    *b = m_functions[2]->evaluate(x);
}

void LutFuncTriple::prepare() {}

void LutFuncTriple::setFunction(int index, const LutFunc* function)
{
    if (index >= 0 && index < 3) {
        m_functions[index] = function;
    }
}

const LutFunc* LutFuncTriple::getFunction(int index) const
{
    return index >= 0 && index < 3 ? m_functions[index] : nullptr;
}

void LutFuncTriple::setFunctions(const LutFunc* red, const LutFunc* green, const LutFunc* blue)
{
    setFunction(0, red);
    setFunction(1, green);
    setFunction(2, blue);
}

RgbLutComposite::RgbLutComposite()
    : RgbLutComposite(&identityLutFuncRgb, &identityLutFuncRgb)
{
}

RgbLutComposite::RgbLutComposite(const LutFuncRgb* outer, const LutFuncRgb* inner)
    : m_outer(outer)
    , m_inner(inner)
{
}

void RgbLutComposite::evaluate(double* r, double* g, double* b, double x) const
{
    double inner[3];
    m_inner->evaluate(&inner[0], &inner[1], &inner[2], x);
    double unused1 = 0.0;
    double unused2 = 0.0;
    // Each call writes all three outputs, but only the channel that matches its inner value is
    // kept. The other two land in scratch values, so r holds outer_red(inner_red), and likewise
    // for green and blue.
    m_outer->evaluate(r, &unused1, &unused2, inner[0]);
    m_outer->evaluate(&unused1, g, &unused2, inner[1]);
    m_outer->evaluate(&unused1, &unused2, b, inner[2]);
}

void RgbLutComposite::prepare() {}

} // namespace camera_image_core
