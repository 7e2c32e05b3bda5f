#pragma once

#include "color/cicTbccTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace camera_image_core {

// A table of rows of floats, row-major.
using TbccTable = std::vector<std::vector<float>>;

// One colour temperature of a "TBCC" blob: two 65 x 65 tables and four luma coefficients.
struct TbccTableEntry {
    uint32_t cct = 0;
    TbccTable first;
    TbccTable second;
    float luma[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The colour-correction tables of one "TBCC" blob: per colour temperature a pair of 65 x 65 tables
// and four luma-correction coefficients, interpolated linearly in 1/CCT for the requested
// temperature. Failures are thrown as CicSignal.
//
// Blob layout (little-endian): "TBCC", header size (32), version (0 to 2), CRC-32 of the payload,
// rows (65), columns (65), entry count N, colour-space code (4); from byte 32 N entries of the CCT,
// two tables of rows x columns floats and, in version 2, the four luma coefficients.
class TbccTableset {
public:
    static constexpr uint32_t kHeaderSize = 32;
    static constexpr uint32_t kTableSize = 65;
    static constexpr size_t kHardwareTableSize = 64 * 64;

    TbccTableset() = default;

    // Parses the embedded default tableset of the camera type (29 for a type without one).
    void loadEmbeddedTables(unsigned cameraTypeId);
    // Parses a blob of size bytes. A size of 0 skips the size check: the blob's header then gives
    // its length, which must fit in the capacity bytes readable at data (without a capacity, size 0
    // is refused). A null data is refused. Nothing changes unless the header, size and CRC are
    // valid.
    void loadBlob(const uint8_t* data, size_t size, size_t capacity = 0);

    // Makes the interpolated tables and coefficients those of the colour temperature.
    void setCct(double cct);
    void copyTables(TbccTable& first, TbccTable& second) const;
    void getLumaCorrectionCoefficients(LumaCorrectionCoefficientsSw& coefficients) const;
    // The interpolated tables quantised to 0 .. scale - 1 in the packed 64 x 64 hardware layout.
    void fillHardwareTables(int32_t scale, int32_t* first, int32_t* second) const;
    // The interpolated luma coefficients times scale, rounded; each must be below 2^bits in size.
    void quantiseLumaCoefficients(float scale, int bits, int32_t* out) const;
    // Two neutral entries (2000 K and 11000 K, every value 1/3, coefficients 0, 0, 0, 1), then
    // interpolated at 2000 K.
    void resetToNeutral();

    const std::vector<TbccTableEntry>& getEntries() const { return m_entries; }
    double getCurrentCct() const { return m_currentCct; }

private:
    void interpolate(double cct);

    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    std::vector<TbccTableEntry> m_entries;
    TbccTable m_first;
    TbccTable m_second;
    float m_luma[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double m_currentCct = -1.0;
    // Whether the interpolated result belongs to m_currentCct and the current entries.
    bool m_resultValid = false;
};

} // namespace camera_image_core
