#pragma once

#include "lutFunc/cicLutFuncRgb.h"

#include <cstdint>

namespace camera_image_core {

// One exposure zone of a false-colour display: inputs in [low, high) are shown in (r, g, b).
struct FalseColorLutZone {
    double low = 0.0;
    double high = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

// Exposure zones to colours: the input function's value v is shown as grey (v, v, v) unless it
// falls into a zone; of overlapping zones the last in table order wins. Negative values and NaN
// stay grey. Neither the input function nor the zone table is owned or copied.
class FalseColorLut : public LutFuncRgb {
public:
    // The identity input and no zones.
    FalseColorLut();
    FalseColorLut(const FalseColorLutZone* zones, int count);

    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;

    void setInputFunction(const LutFunc* input) { m_input = input; }
    void setZones(const FalseColorLutZone* zones, int count);
    // CicSignal 3 for an index outside the table.
    void getZone(int index, double& low, double& high, double& r, double& g, double& b) const;

private:
    const LutFunc* m_input;
    int32_t m_count = 0;
    const FalseColorLutZone* m_zones = nullptr;
};

} // namespace camera_image_core
