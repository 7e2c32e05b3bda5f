/*
 * Maps each input to one grey level by a fixed affine lift; gain plus lift is exactly 1, so 1.0
 * stays 1.0 and 0.0 rises to kLift.
 */
#include "lutFunc/cicEvfBoost.h"

#include "lutFunc/cicLutSampling.h"

namespace camera_image_core {

namespace {

constexpr double kGain = 0.983138;
constexpr double kLift = 0.016862;

} // namespace

void EvfBoost::evaluate(double* r, double* g, double* b, double x) const
{
    const double v = clampUnit(x * kGain + kLift);
    *r = v;
    *g = v;
    *b = v;
}

void EvfBoost::prepare() {}

} // namespace camera_image_core
