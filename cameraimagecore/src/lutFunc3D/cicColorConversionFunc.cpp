/*
 * Converts RGB triplets between two colour spaces. Each channel is decoded by the source's
 * transfer function, the three values pass through a 3x3 matrix into the target space, and each is
 * clamped to [0, 1] and encoded by the target's per-channel function. The constructor starts with
 * identity functions and matrix, so evaluate only clamps until update runs. setSource and
 * setTarget store only the space, so update must follow them before the new spaces take effect.
 */
#include "lutFunc3D/cicColorConversionFunc.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicLutSampling.h"
#include "math/cicMatrix3x3.h"

namespace camera_image_core {

namespace {

// This rejects a null space with CicSignal ErrorCodeIllegalValue.
template <typename Space>
const Space* requireSpace(const Space* space)
{
    if (space == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Colour conversion without a colour space");
    }
    return space;
}

// This rejects a space that returns no transfer function, also with ErrorCodeIllegalValue.
const LutFunc* requireFunction(const LutFunc* function)
{
    if (function == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Colour space offers no transfer function");
    }
    return function;
}

} // namespace

ColorConversionFunc::ColorConversionFunc(const SrcColorSpaceInfo* source, const ColorSpaceInfo* target)
    : m_source(requireSpace(source))
    , m_target(requireSpace(target))
    , m_decoder(&identityLutFunc)
    , m_encoder{&identityLutFunc, &identityLutFunc, &identityLutFunc}
{
    copyMatrix3x3(kIdentityMatrix3x3, m_matrix);
}

void ColorConversionFunc::setSource(const SrcColorSpaceInfo* source)
{
    m_source = requireSpace(source);
}

void ColorConversionFunc::setTarget(const ColorSpaceInfo* target)
{
    m_target = requireSpace(target);
}

void ColorConversionFunc::update(bool exact)
{
    // Everything is fetched into locals first. A throw from requireFunction therefore leaves the
    // previous matrix and functions in place.
    double matrix[9];
    m_source->getConversionMatrix(*m_target, matrix);
    const LutFunc* decoder = requireFunction(m_source->getDecodingFunction(exact));
    const LutFunc* encoder[3];
    for (int c = 0; c < 3; ++c) {
        encoder[c] = requireFunction(m_target->getEncodingFunction(c, exact));
    }
    copyMatrix3x3(matrix, m_matrix);
    m_decoder = decoder;
    for (int c = 0; c < 3; ++c) {
        m_encoder[c] = encoder[c];
    }
}

// This compares the stored spaces, not the matrix from the last update.
bool ColorConversionFunc::isSameSpace() const
{
    return m_source->isSame(*m_target);
}

void ColorConversionFunc::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    double x[3];
    // Decoding happens before the matrix, and clamping after it, so out-of-gamut results are
    // clipped before encoding.
    multiplyMatrix3x3Vector(m_matrix, &x[0], &x[1], &x[2], m_decoder->evaluate(r), m_decoder->evaluate(g),
                            m_decoder->evaluate(b));
    *rOut = m_encoder[0]->evaluate(clampUnit(x[0]));
    *gOut = m_encoder[1]->evaluate(clampUnit(x[1]));
    *bOut = m_encoder[2]->evaluate(clampUnit(x[2]));
}

void ColorConversionFunc::prepare() {}

} // namespace camera_image_core
