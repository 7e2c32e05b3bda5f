/*
 * Turns a curve value into grey or a zone colour: the input function is evaluated once, then every
 * zone is tested, so a later matching zone overwrites an earlier one.
 */
#include "lutFunc/cicFalseColorLut.h"

#include "error/cicExceptions.h"

namespace camera_image_core {

// Starting on the shared identity gives evaluate a valid input before setInputFunction is ever
// called.
FalseColorLut::FalseColorLut()
    : m_input(&identityLutFunc)
{
}

FalseColorLut::FalseColorLut(const FalseColorLutZone* zones, int count)
    : FalseColorLut()
{
    setZones(zones, count);
}

void FalseColorLut::setZones(const FalseColorLutZone* zones, int count)
{
    m_zones = zones;
    m_count = count;
}

void FalseColorLut::getZone(int index, double& low, double& high, double& r, double& g, double& b) const
{
    if (index < 0 || index >= m_count) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "index exceeds color table size");
    }
    const FalseColorLutZone& zone = m_zones[index];
    low = zone.low;
    high = zone.high;
    r = zone.r;
    g = zone.g;
    b = zone.b;
}

void FalseColorLut::evaluate(double* r, double* g, double* b, double x) const
{
    const double v = m_input->evaluate(x);
    *r = v;
    *g = v;
    *b = v;
    // Written as !(v >= 0.0) so that NaN as well as negatives keep the grey and skip the zone
    // scan.
    if (!(v >= 0.0)) {
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        const FalseColorLutZone& zone = m_zones[i];
        if (zone.low <= v && v < zone.high) {
            *r = zone.r;
            *g = zone.g;
            *b = zone.b;
        }
    }
}

void FalseColorLut::prepare() {}

} // namespace camera_image_core
