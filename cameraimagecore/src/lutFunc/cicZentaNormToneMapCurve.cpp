/*
 * Normalises a tone curve as it is shown on a display. update finds the gain and offset that map
 * display(tone(inLo)) to outLo and display(tone(inHi)) to outHi. The constructor and every setter
 * call update, so gain and offset always follow the latest tone curve and ranges.
 */
#include "lutFunc/cicZentaNormToneMapCurve.h"

#include "lutFunc/cicLutSampling.h"
#include "lutFunc/cicSharedDisplayCurves.h"

namespace camera_image_core {

ZentaNormToneMapCurve::ZentaNormToneMapCurve(const LutFunc* tone)
    : m_tone(tone)
    , m_display(getSharedPfwl2725())
{
    // The tone curve is evaluated here at once, so it must be valid at construction.
    update();
}

double ZentaNormToneMapCurve::displayedTone(double x) const
{
    return m_display->evaluate(m_tone->evaluate(x));
}

double ZentaNormToneMapCurve::evaluate(double x) const
{
    return clampUnit(m_gain * displayedTone(x) + m_offset);
}

void ZentaNormToneMapCurve::prepare() {}

void ZentaNormToneMapCurve::setToneCurve(const LutFunc* tone)
{
    m_tone = tone;
    update();
}

void ZentaNormToneMapCurve::setInputRange(double lo, double hi)
{
    m_inLo = lo;
    m_inHi = hi;
    update();
}

void ZentaNormToneMapCurve::setOutputRange(double lo, double hi)
{
    m_outLo = lo;
    m_outHi = hi;
    update();
}

void ZentaNormToneMapCurve::update()
{
    const double a = displayedTone(m_inLo);
    const double b = displayedTone(m_inHi);
    // For example, if display(tone(inLo)) is 0.1 and display(tone(inHi)) is 0.9 with the output
    // range [0, 1], gain is 1.25 and offset is -0.125.
    m_gain = (m_outHi - m_outLo) / (b - a);
    m_offset = m_outLo - m_gain * a;
}

} // namespace camera_image_core
