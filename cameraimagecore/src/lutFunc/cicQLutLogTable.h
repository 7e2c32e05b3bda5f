#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace camera_image_core {

// The knots of a logarithmic code's decode direction: ascending codes and one linear value each.
struct QLutLogKnots {
    std::vector<double> codes;
    std::vector<double> linear;
    double maxCode = 0.0;
};

// A logarithmic code of linear RAW values with 512 codes per octave above a black level: code
// 1024 at linear 1024, and a quartic toe below 1024 that starts the curve at code 0 exactly at
// the black level. Tabulates 2^bits linear values.
class QLutLogTable {
public:
    QLutLogTable(unsigned bits, double blackLevel);

    uint64_t getSize() const { return m_size; }
    double getToe() const { return m_toe; }

    int32_t encode(size_t linear) const;
    // table[i] = encode(i) for the getSize() linear values; CicSignal 3 for a shorter table.
    void fillTable(std::span<int32_t> table) const;
    // Every run of equal codes over the tabulated range gives a knot: the first run at its last
    // linear value, the last run at the last tabulated value, the others at their rounded middle.
    void buildKnots(QLutLogKnots& knots) const;
    // The interpolated linear value of a code, rounded; 0 beyond the last code. Scans the whole
    // range: use fillInverseTable for many codes.
    int32_t decode(unsigned code) const;
    // table[c] = decode(c) for every code up to the last one; CicSignal 3 for a shorter table.
    void fillInverseTable(std::span<int32_t> table) const;

private:
    double m_blackLevel;
    uint64_t m_size;
    double m_toe;
};

} // namespace camera_image_core
