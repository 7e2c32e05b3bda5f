/*
 * Renders the legacy look per pixel. Each channel goes through the normalised tone curve, which
 * wraps m_tone with both controls at 0.5 and maps onto [kOutputLow, 1]. The result then passes
 * through the legacy-to-BT.709 matrix, is clamped to [0, 1], and is encoded with the inverse of
 * the shared display curve. setNormalizationInputRange only forwards to the normalised curve, and
 * prepare does nothing.
 */
#include "lutFunc3D/cicZentaLegacyLook.h"

#include "colorSpace/cicColorConstants.h"
#include "lutFunc/cicLutSampling.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "math/cicMatrix3x3.h"

namespace camera_image_core {

namespace {

constexpr double kNeutralControl = 0.5;
// Black of the legacy look: the single-precision value of 5/4095.
constexpr double kOutputLow = 0.0012210012646391988;

} // namespace

ZentaLegacyLook::ZentaLegacyLook()
    : m_tone(kNeutralControl, kNeutralControl)
    , m_normalizedTone(&m_tone)
{
    m_normalizedTone.setOutputRange(kOutputLow, 1.0);
}

void ZentaLegacyLook::setNormalizationInputRange(double low, double high)
{
    m_normalizedTone.setInputRange(low, high);
}

void ZentaLegacyLook::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    double rgb[3];
    multiplyMatrix3x3Vector(kLegacyToBt709Matrix, &rgb[0], &rgb[1], &rgb[2], m_normalizedTone.evaluate(r),
                            m_normalizedTone.evaluate(g), m_normalizedTone.evaluate(b));
    // Clamping first keeps every value passed to the display inverse within [0, 1], including
    // matrix results that go negative or above 1.
    const Pfwl* display = getSharedPfwl2725();
    *rOut = display->inverse(clampUnit(rgb[0]));
    *gOut = display->inverse(clampUnit(rgb[1]));
    *bOut = display->inverse(clampUnit(rgb[2]));
}

void ZentaLegacyLook::prepare() {}

} // namespace camera_image_core
