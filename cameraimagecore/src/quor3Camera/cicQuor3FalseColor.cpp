#include "quor3Camera/cicQuor3FalseColor.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicTelu4.h"

namespace camera_image_core {

namespace {

// Exposure index for which exposure-relative zone bounds are given.
constexpr double kReferenceExposureIndex = 400.0;
// Above this exposure index the two highest zones are held at its scale when they sit at the top.
constexpr double kHighExposureIndex = 3200.0;
// Code value from which the lowest bound of the highest zone counts as the top of the range.
constexpr double kTopCode = 0.978;
// Upper bound of the highest zone: beyond full scale, so that full scale is painted too.
constexpr double kBeyondFullScale = 1.01;

} // namespace

Quor3FalseColor::FalseColorZone::FalseColorZone(uint16_t version, double low, double high, bool exposureRelative,
                                                double red, double green, double blue)
    : version(version)
    , low(low)
    , high(high)
    , exposureRelative(exposureRelative)
    , red(red)
    , green(green)
    , blue(blue)
{
}

Quor3FalseColor::Quor3FalseColor(Telu4* curve)
    : m_curve(curve)
{
    setZones(nullptr, 0);
}

void Quor3FalseColor::setZones(const FalseColorZone* zones, int count)
{
    if (count > kMaxZones) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Number of zones exceeds maximum number");
    }
    if (count > 0 && zones == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No false color zones given!");
    }
    for (int i = 0; i < count; ++i) {
        if (zones[i].version > 1) {
            throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION, "Unknown false color zones header version!");
        }
    }
    // The zones are kept by value: the object converts them again at every exposure-index change,
    // long after the caller's array may be gone.
    if (count > 0) {
        m_zones.assign(zones, zones + count);
    } else {
        m_zones.clear();
    }
    updateZones();
}

void Quor3FalseColor::updateZones()
{
    const double exposureIndex = m_curve->getExposureIndex();
    const int n = static_cast<int>(m_zones.size());
    const bool top = n > 0 && exposureIndex > kHighExposureIndex && m_curve->evaluate(m_zones[n - 1].low) >= kTopCode;
    for (int i = 0; i < n; ++i) {
        const FalseColorZone& zone = m_zones[i];
        double scale = 1.0;
        if (zone.exposureRelative) {
            scale = kReferenceExposureIndex / exposureIndex;
        } else if (top && i >= n - 2) {
            scale = kHighExposureIndex / exposureIndex;
        }
        m_zoneTable[i] = {m_curve->evaluate(zone.low * scale), m_curve->evaluate(zone.high * scale), zone.red,
                          zone.green, zone.blue};
    }
    if (n > 0) {
        m_zoneTable[0].low = 0.0;
        m_zoneTable[n - 1].high = kBeyondFullScale;
    }
    m_lut.setZones(m_zoneTable.data(), n);
}

void Quor3FalseColor::fillRepeatedRgbRows(double out[9])
{
    constexpr double kLumaWeights[3] = {0.2126, 0.7152, 0.0722};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            out[3 * row + column] = kLumaWeights[column];
        }
    }
}

} // namespace camera_image_core
