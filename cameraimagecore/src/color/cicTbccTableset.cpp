/*
 * Parses "TBCC" blobs into per-colour-temperature entries and derives from them the tables and
 * luma coefficients for one temperature. loadBlob checks magic, version, table size, colour-space
 * code, length and CRC-32 before reading entries. setCct interpolates between the two entries that
 * bracket the temperature and caches the result in m_first, m_second and m_luma. The output
 * methods read that cache: copyTables and getLumaCorrectionCoefficients as floats and doubles,
 * fillHardwareTables and quantiseLumaCoefficients as integers. After each load, setCct must run
 * before these read current data. resetToNeutral installs two flat entries and interpolates at
 * once.
 */
#include "color/cicTbccTableset.h"

#include "cicEmbeddedCalibrationFiles.h"
#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "error/cicExceptions.h"

#include <cmath>
#include <cstring>

namespace camera_image_core {

namespace {

constexpr uint32_t kLatestVersion = 2;
constexpr uint32_t kColorSpaceCode = 4;
constexpr size_t kEmbeddedBlobSize = 135312;
constexpr uint32_t kNeutralLowCct = 2000;
constexpr uint32_t kNeutralHighCct = 11000;
constexpr float kNeutralValue = static_cast<float>(1.0 / 3.0);

// Several camera types share one embedded default; null for any type not listed, which
// loadEmbeddedTables turns into a CicSignal.
const uint8_t* embeddedTableset(unsigned cameraTypeId)
{
    switch (cameraTypeId) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 11:
        return reinterpret_cast<const uint8_t*>(embedded_data::kTbccDefaultTablesetA);
    case 10:
        return reinterpret_cast<const uint8_t*>(embedded_data::kTbccDefaultTablesetB);
    default:
        return nullptr;
    }
}

// Reads rows x columns little-endian floats row by row and returns the position just past them, so
// successive calls walk the payload.
const uint8_t* readTable(const uint8_t* p, TbccTable& table, uint32_t rows, uint32_t columns)
{
    table.assign(rows, std::vector<float>(columns));
    for (std::vector<float>& row : table) {
        for (float& value : row) {
            p = readF32(p, &value);
        }
    }
    return p;
}

// Linear mix in double precision; interpolate passes w = 1 - t, so t = 0 gives lower and t = 1
// gives upper.
float blend(float lower, float upper, double w, double t)
{
    return static_cast<float>(w * static_cast<double>(lower) + t * static_cast<double>(upper));
}

// The result takes lower's shape; upper is read at the same indices, which holds because every
// entry is built as 65 x 65.
void blendTable(TbccTable& result, const TbccTable& lower, const TbccTable& upper, double w, double t)
{
    result.resize(lower.size());
    for (size_t r = 0; r < lower.size(); ++r) {
        result[r].resize(lower[r].size());
        for (size_t c = 0; c < lower[r].size(); ++c) {
            result[r][c] = blend(lower[r][c], upper[r][c], w, t);
        }
    }
}

// Scales value into 0 .. scale - 1 with rounding, e.g. scale 1024: 1/3 gives 341, 1.0 gives 1024
// clamped to 1023, and a negative or NaN value gives 0.
int32_t quantise(double value, int32_t scale)
{
    const double scaled = std::round(value * static_cast<double>(scale));
    // Written as a negated comparison so that NaN also lands in the zero branch.
    if (!(scaled > 0.0)) {
        return 0;
    }
    // For a scale of 1 or less the upper limit is not positive and every value becomes 0.
    const double highest = static_cast<double>(scale) - 1.0;
    return static_cast<int32_t>(scaled < highest ? scaled : (highest > 0.0 ? highest : 0.0));
}

// The packed hardware layout of one 65 x 65 table in 64 rows of 64 values.
void fillHardwareTable(const TbccTable& table, int32_t scale, int32_t* out)
{
    auto at = [out](size_t row, size_t column) -> int32_t& { return out[64 * row + column]; };
    auto q = [scale](double value) { return quantise(value, scale); };
    // Slots not written below stay 0.
    std::memset(out, 0, TbccTableset::kHardwareTableSize * sizeof(int32_t));
    for (size_t r = 0; r < 64; ++r) {
        // Row 0 and row 1 contribute 64 values, and row r from 2 on contributes 66 - r, e.g. row 2
        // gives 64 and row 63 gives 3, so rows 64 and column 64 are left over.
        const size_t count = r < 2 ? 64 : 66 - r;
        for (size_t k = 0; k < count; ++k) {
            at(r, k) = q(table[r][k]);
        }
    }
    // The left-over source values of rows 0 to 2 and 63 to 64 go into otherwise unused slots of
    // rows 8 to 10 and 61 to 62.
    at(8, 61) = q(table[0][63]);
    at(8, 62) = q(table[0][64]);
    at(9, 61) = q(table[1][63]);
    at(9, 62) = q(table[1][64]);
    at(10, 61) = q(table[2][63]);
    at(61, 8) = q(table[63][0]);
    at(61, 9) = q(table[63][1]);
    at(61, 10) = q(table[63][2]);
    at(62, 8) = q(table[64][0]);
    at(62, 9) = q(table[64][1]);
    // The four last slots always hold the quantised 1/3, whatever the table.
    const int32_t third = q(1.0 / 3.0);
    at(62, 62) = third;
    at(62, 63) = third;
    at(63, 62) = third;
    at(63, 63) = third;
}

} // namespace

void TbccTableset::loadEmbeddedTables(unsigned cameraTypeId)
{
    const uint8_t* blob = embeddedTableset(cameraTypeId);
    if (!blob) {
        throw CicSignal(ErrorCodeNotSupportedForCamera, CIC_LOCATION, "TBCC not supported for this camera type!");
    }
    // The size is passed, so the header size plus payload must equal it exactly.
    loadBlob(blob, kEmbeddedBlobSize);
}

void TbccTableset::loadBlob(const uint8_t* data, size_t size, size_t capacity)
{
    // Bytes that may be read: the given size, else what the caller can offer.
    const uint64_t readable = size != 0 ? size : capacity;
    // Checked before any byte is read, so the 32 header bytes are always there to read.
    if (data == nullptr || readable < kHeaderSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "TBCC blob error: Illegal size of buffer!");
    }
    if (std::memcmp(data, "TBCC", 4) != 0) {
        throw CicSignal(ErrorCodeWrongMagic, CIC_LOCATION, "TBCC blob error: Erroneous magic word!");
    }
    uint32_t headerSize = 0;
    uint32_t version = 0;
    // Header fields follow the magic word in order: header size, version, CRC, rows, columns,
    // count, colour space.
    const uint8_t* p = readU32(data + 4, &headerSize);
    p = readU32(p, &version);
    if (version > kLatestVersion) {
        throw CicSignal(ErrorCodeUnknownVersion, CIC_LOCATION, "TBCC blob error: Unknown version!");
    }
    uint32_t crc = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
    p = readU32(p, &crc);
    p = readU32(p, &rows);
    if (rows != kTableSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "TBCC blob error: Invalid table size value!");
    }
    m_rows = kTableSize;
    p = readU32(p, &columns);
    if (columns != kTableSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "TBCC blob error: Invalid table size value!");
    }
    m_columns = kTableSize;
    uint32_t count = 0;
    uint32_t colorSpace = 0;
    p = readU32(p, &count);
    // The returned position is not kept: the payload is taken from kHeaderSize, not from the
    // header size field.
    readU32(p, &colorSpace);
    if (colorSpace != kColorSpaceCode) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, "TBCC blob error: Invalid color space!");
    }
    // Only version 2 carries luma coefficients; versions 0 and 1 get the neutral ones below.
    const bool hasLuma = version > 1;
    // Per entry two tables of 4-byte floats, 4 bytes of CCT and, from version 2, four 4-byte
    // coefficients: 65 x 65 x 8 + 4 + 16 = 33820 bytes.
    const uint64_t entrySize = uint64_t{m_rows} * m_columns * 8 + 4 + (hasLuma ? 16 : 0);
    const uint64_t payloadSize = uint64_t{count} * entrySize;
    // With size 0 only the capacity bounds the read; with a size the header size plus payload must
    // equal it.
    const bool sizeMatches = size == 0 || uint64_t{headerSize} + payloadSize == size;
    if (!sizeMatches || kHeaderSize + payloadSize > readable) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "TBCC blob error: Illegal size of buffer!");
    }
    const uint8_t* payload = data + kHeaderSize;
    // The CRC covers the payload only, not the header.
    if (crc32(payload, static_cast<size_t>(payloadSize)) != crc) {
        throw CicSignal(ErrorCodeCrcMismatch, CIC_LOCATION, "TBCC blob error: CRC mismatch!");
    }
    // Forces the next setCct to interpolate again even at the same temperature.
    m_resultValid = false;
    m_entries.resize(count);
    p = payload;
    for (TbccTableEntry& entry : m_entries) {
        p = readU32(p, &entry.cct);
        p = readTable(p, entry.first, m_rows, m_columns);
        p = readTable(p, entry.second, m_rows, m_columns);
        if (hasLuma) {
            for (float& coefficient : entry.luma) {
                p = readF32(p, &coefficient);
            }
        } else {
            const float neutral[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            std::memcpy(entry.luma, neutral, sizeof(neutral));
        }
    }
    // Strictly increasing CCTs let interpolate find exactly one bracketing pair.
    for (size_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].cct <= m_entries[i - 1].cct) {
            throw CicSignal(ErrorCodeUnexpectedError, CIC_LOCATION,
                            "TBCC blob error: Order of CCT values is not strict increasing!");
        }
    }
}

void TbccTableset::setCct(double cct)
{
    // Repeated calls at the cached temperature skip the interpolation.
    if (m_resultValid && cct == m_currentCct) {
        return;
    }
    if (m_entries.empty()) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid pre-computed TBCC table has been loaded!");
    }
    interpolate(cct);
    m_currentCct = cct;
    m_resultValid = true;
}

void TbccTableset::interpolate(double cct)
{
    const TbccTableEntry* copied = nullptr;
    // Outside the stored range the nearest end entry is copied without extrapolation.
    if (cct <= static_cast<double>(m_entries.front().cct)) {
        copied = &m_entries.front();
    } else if (cct >= static_cast<double>(m_entries.back().cct)) {
        copied = &m_entries.back();
    }
    if (copied) {
        m_first = copied->first;
        m_second = copied->second;
        std::memcpy(m_luma, copied->luma, sizeof(m_luma));
        return;
    }
    // Some pair brackets cct, since it lies above the first and below the last temperature.
    size_t i = 0;
    // Stops at the pair with lower.cct <= cct < upper.cct; it always finds one because cct lies
    // strictly inside the range and the CCTs increase.
    while (!(static_cast<double>(m_entries[i].cct) <= cct && cct < static_cast<double>(m_entries[i + 1].cct))) {
        ++i;
    }
    const TbccTableEntry& lower = m_entries[i];
    const TbccTableEntry& upper = m_entries[i + 1];
    const double lowerReciprocal = 1.0 / static_cast<double>(lower.cct);
    // Weight in reciprocal temperature, e.g. lower 2000 K, upper 4000 K, cct 3000 K: t = (1/3000 -
    // 1/2000) / (1/4000 - 1/2000) = 2/3, so w = 1/3.
    const double t = (1.0 / cct - lowerReciprocal) / (1.0 / static_cast<double>(upper.cct) - lowerReciprocal);
    const double w = 1.0 - t;
    blendTable(m_first, lower.first, upper.first, w, t);
    blendTable(m_second, lower.second, upper.second, w, t);
    for (size_t k = 0; k < 4; ++k) {
        m_luma[k] = blend(lower.luma[k], upper.luma[k], w, t);
    }
}

// Returns the cached tables as they stand, without checking m_resultValid.
void TbccTableset::copyTables(TbccTable& first, TbccTable& second) const
{
    first = m_first;
    second = m_second;
}

// Widens the cached float coefficients to double.
void TbccTableset::getLumaCorrectionCoefficients(LumaCorrectionCoefficientsSw& coefficients) const
{
    for (size_t k = 0; k < 4; ++k) {
        coefficients.c[k] = static_cast<double>(m_luma[k]);
    }
}

void TbccTableset::fillHardwareTables(int32_t scale, int32_t* first, int32_t* second) const
{
    // Each output buffer must hold kHardwareTableSize (4096) values.
    if (!m_resultValid) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No valid pre-computed TBCC table has been loaded!");
    }
    fillHardwareTable(m_first, scale, first);
    fillHardwareTable(m_second, scale, second);
}

void TbccTableset::quantiseLumaCoefficients(float scale, int bits, int32_t* out) const
{
    // The bound 2^bits applies to the unscaled coefficient, e.g. bits 4 accepts magnitudes below
    // 16; the scaled product must also stay below the int32 maximum.
    const float limit = std::ldexp(1.0f, bits);
    for (size_t k = 0; k < 4; ++k) {
        // A NaN coefficient fails both comparisons and is refused.
        const float product = scale * m_luma[k];
        // The product must also fit the output word.
        if (!(std::fabs(m_luma[k]) < limit) || !(std::fabs(product) < 2147483647.0f)) {
            throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "Luma coefficient too large!");
        }
        out[k] = static_cast<int32_t>(std::round(product));
    }
}

void TbccTableset::resetToNeutral()
{
    m_rows = kTableSize;
    m_columns = kTableSize;
    // Shrinks or grows to exactly two entries, whatever was loaded.
    m_entries.resize(2);
    m_entries[0].cct = kNeutralLowCct;
    m_entries[1].cct = kNeutralHighCct;
    for (TbccTableEntry& entry : m_entries) {
        entry.first.assign(kTableSize, std::vector<float>(kTableSize, kNeutralValue));
        entry.second.assign(kTableSize, std::vector<float>(kTableSize, kNeutralValue));
        const float neutral[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(entry.luma, neutral, sizeof(neutral));
    }
    // Clearing the flag makes setCct interpolate even when the cached temperature is already 2000
    // K.
    m_resultValid = false;
    setCct(static_cast<double>(kNeutralLowCct));
}

} // namespace camera_image_core
