/*
 * Maps each channel linearly so that inputBlack goes to outputBlack and 1 stays at 1, then clamps
 * to [0, 1]. The gain is computed once in the constructor, and a shared instance with fixed black
 * levels is built on first use.
 */
#include "lutFunc3D/cicUnshaperForPreShapedSignal.h"

#include "lutFunc/cicLutSampling.h"

namespace camera_image_core {

namespace {

constexpr double kPreShapedBlack = 0.0625;
constexpr double kTelu4BlackCode = 0.09286412512218964;

} // namespace

// The gain is the ratio of the spans above black. For example, input black 0.0625 mapped to output
// black 0 gives 1 / 0.9375, about 1.0667.
UnshaperForPreShapedSignal::UnshaperForPreShapedSignal(double inputBlack, double outputBlack)
    : m_gain((1.0 - outputBlack) / (1.0 - inputBlack))
    , m_inputBlack(inputBlack)
    , m_outputBlack(outputBlack)
{
}

void UnshaperForPreShapedSignal::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    *rOut = clampUnit((r - m_inputBlack) * m_gain + m_outputBlack);
    *gOut = clampUnit((g - m_inputBlack) * m_gain + m_outputBlack);
    *bOut = clampUnit((b - m_inputBlack) * m_gain + m_outputBlack);
}

void UnshaperForPreShapedSignal::prepare() {}

const UnshaperForPreShapedSignal& getSharedTelu4Unshaper()
{
    // As a function-local static, the instance is initialised once, on the first call, and that
    // initialisation is thread-safe in C++.
    static const UnshaperForPreShapedSignal unshaper(kPreShapedBlack, kTelu4BlackCode);
    return unshaper;
}

} // namespace camera_image_core
