#pragma once

#include <cstdint>
#include <span>

namespace camera_image_core {

// The segmented quasi-logarithmic code of linear RAW values: values up to 1024 keep their value,
// above that every octave is divided into 512 codes. The tables cover 18-bit (types 0 and 1) or
// 16-bit (types 2 and 3) linear values; types 0 and 2 encode, 1 and 3 decode.
class QLut {
public:
    // CicSignal 3 "Unknown QLut type!" for a type above 3.
    explicit QLut(unsigned type);

    unsigned getType() const { return m_type; }
    bool isInverse() const { return m_inverse; }
    // Entries of the type's table: 262144, 5120, 65536 or 4096.
    size_t getTableLength() const;
    // Writes the type's table; CicSignal 3 for a shorter table.
    void fillTable(std::span<int32_t> table) const;

private:
    uint32_t m_type;
    bool m_inverse;
    int32_t m_boundaryCount;
};

// The code of any 32-bit linear value (the type 0 and 2 tables on their ranges).
int32_t qlutEncode(uint32_t linear);
// The linear value of any code: the middle of the values that encode to it, rounded down (the
// type 1 and 3 tables on their ranges). Values beyond the int32 range saturate to INT32_MAX.
int32_t qlutDecode(uint32_t code);

} // namespace camera_image_core
