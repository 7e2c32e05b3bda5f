/*
 * Reads a uniformly spaced 16-bit table as a curve over [0, 1] by linear interpolation between the
 * two entries around x.
 */
#include "lutFunc/cicLut.h"

#include "error/cicExceptions.h"

namespace camera_image_core {

Lut::Lut(const uint16_t* table, int size, int divisor)
{
    setTable(table, size, divisor);
}

void Lut::setTable(const uint16_t* table, int size, int divisor)
{
    if (table != nullptr && size < 2) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "LUT size must be at least 2");
    }
    m_table = table;
    m_size = table != nullptr ? size : 0;
    m_divisor = divisor;
}

double Lut::evaluate(double x) const
{
    if (m_table == nullptr) {
        return x;
    }
    const double divisor = m_divisor;
    if (x < 0.0) {
        return m_table[0] / divisor;
    }
    // Also NaN.
    if (!(x < 1.0)) {
        return m_table[m_size - 1] / divisor;
    }
    // Example: size 5 and x = 0.6 give t = 2.4, mixing entries 2 and 3 as 0.6 : 0.4; x < 1 keeps i
    // + 1 at most m_size - 1.
    const double t = x * (m_size - 1);
    const int i = static_cast<int>(t);
    const double f = t - i;
    return (m_table[i] * (1.0 - f) + m_table[i + 1] * f) / divisor;
}

void Lut::prepare() {}

} // namespace camera_image_core
