#pragma once

#include "lutFunc/cicFalseColorLut.h"

#include <array>
#include <cstdint>
#include <vector>

namespace camera_image_core {

class Telu4;

// Exposure zones given as linear scene values, turned into the code-value zones of a
// FalseColorLut through the core's Telu4 curve so that they follow the exposure index.
class Quor3FalseColor {
public:
    static constexpr int kMaxZones = 256;

    // One zone as the caller gives it.
    struct FalseColorZone {
        FalseColorZone() = default;
        FalseColorZone(uint16_t version, double low, double high, bool exposureRelative, double red, double green,
                       double blue);

        uint16_t version = 1; // 0 and 1 are understood
        double low = 0.0;     // linear scene value
        double high = 0.0;    // linear scene value
        // The bounds are meant for exposure index 400 and move with the exposure index.
        bool exposureRelative = false;
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
    };

    // The curve is not owned; it must outlive this object. Starts with no zones.
    explicit Quor3FalseColor(Telu4* curve);
    virtual ~Quor3FalseColor() = default;
    Quor3FalseColor(const Quor3FalseColor&) = delete;
    Quor3FalseColor& operator=(const Quor3FalseColor&) = delete;

    // Copies the zones and converts them at the curve's current exposure index. CicSignal 3 for
    // more than kMaxZones zones or a null array with zones, 9 for a zone version above 1; a refused
    // call keeps the previous zones. A count of 0 or less clears them.
    void setZones(const FalseColorZone* zones, int count);
    // Converts the zones again, after the curve's exposure index has changed.
    void updateZones();

    FalseColorLut* getLut() { return &m_lut; }

    // The 3 x 3 row-major matrix whose three rows are the Rec. 709 luma weights, so that every
    // output channel receives the luma.
    static void fillRepeatedRgbRows(double out[9]);

private:
    Telu4* m_curve;
    std::array<FalseColorLutZone, kMaxZones> m_zoneTable{};
    FalseColorLut m_lut;
    std::vector<FalseColorZone> m_zones;
};

} // namespace camera_image_core
