/*
 * Converts encoded RGB between two displays: decode with the source, multiply by a cached linear
 * matrix, clamp each channel to [0, 1] and encode with the target. The matrix is fetched from the
 * source in the constructor and again in each setter, so evaluate always uses the matrix of the
 * pair currently held.
 */
#include "lutFunc3D/cicColorSpaceConversion.h"

#include "error/cicExceptions.h"
#include "math/cicMatrix3x3.h"

#include <algorithm>

namespace camera_image_core {

namespace {

const DisplayColorSpaceBase* requireDisplay(const DisplayColorSpaceBase* display)
{
    // A null display throws here, before either member is replaced.
    if (display == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Colour-space conversion without a colour space");
    }
    return display;
}

} // namespace

ColorSpaceConversion::ColorSpaceConversion(const DisplayColorSpaceBase* source, const DisplayColorSpaceBase* target)
    : m_source(requireDisplay(source))
    , m_target(requireDisplay(target))
{
    // Filled at construction so evaluate never runs on the zeroed default matrix.
    updateMatrix();
}

void ColorSpaceConversion::setSource(const DisplayColorSpaceBase* source)
{
    m_source = requireDisplay(source);
    updateMatrix();
}

void ColorSpaceConversion::setTarget(const DisplayColorSpaceBase* target)
{
    m_target = requireDisplay(target);
    updateMatrix();
}

bool ColorSpaceConversion::isSameSpace() const
{
    return m_source->isSame(*m_target);
}

void ColorSpaceConversion::updateMatrix()
{
    m_source->getConversionMatrix(*m_target, m_matrix);
}

void ColorSpaceConversion::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    double linear[3];
    m_source->decode(&linear[0], &linear[1], &linear[2], r, g, b);
    // The inputs are passed by value, so writing the results back into the same array is fine.
    multiplyMatrix3x3Vector(m_matrix, &linear[0], &linear[1], &linear[2], linear[0], linear[1], linear[2]);
    for (double& value : linear) {
        value = std::clamp(value, 0.0, 1.0);
    }
    // Only the target's encode ever sees values clamped to [0, 1].
    m_target->encode(rOut, gOut, bOut, linear[0], linear[1], linear[2]);
}

void ColorSpaceConversion::prepare() {}

} // namespace camera_image_core
