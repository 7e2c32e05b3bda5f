#pragma once

#include "lutFunc/cicLutFunc.h"

#include <cstdint>

namespace camera_image_core {

// A 1D table of 16-bit values spread evenly over [0, 1], interpolated linearly and divided by
// the divisor; flat beyond both ends. Without a table it is the identity. The table is not copied
// and must outlive its installation.
class Lut : public LutFunc {
public:
    Lut() = default;
    // As setTable.
    Lut(const uint16_t* table, int size, int divisor);

    double evaluate(double x) const override;
    void prepare() override;

    // A null table removes the table. CicSignal 3 for a table of fewer than two entries, which
    // has no interval to interpolate over; the previous table then stays installed.
    void setTable(const uint16_t* table, int size, int divisor);

private:
    const uint16_t* m_table = nullptr;
    int32_t m_size = 0;
    int32_t m_divisor = 1;
};

} // namespace camera_image_core
