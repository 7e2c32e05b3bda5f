/*
 * Builds the segmented RAW code both as tables and as direct functions. Two constant arrays give
 * each segment's first code and first linear value, and in segment k each code spans 2^k linear
 * values. fillTable therefore encodes by shifting the offset right by k, and decodes by shifting
 * left and adding a centring offset. qlutEncode and qlutDecode compute the same mapping for any
 * 32-bit input without a table.
 */
#include "lutFunc/cicQLut.h"

#include "error/cicExceptions.h"

#include <limits>

namespace camera_image_core {

namespace {

constexpr unsigned kMaximumType = 3;
constexpr int kBoundaries18Bit = 10;
constexpr int kBoundaries16Bit = 8;
// First code and first linear value of each segment (the 16-bit types use the first eight).
constexpr int32_t kSegmentCodes[kBoundaries18Bit] = {0, 1024, 1536, 2048, 2560, 3072, 3584, 4096, 4608, 5120};
constexpr int32_t kSegmentLinear[kBoundaries18Bit] = {0, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144};
constexpr uint32_t kLinearCodeLimit = 1024;
constexpr int kCodesPerOctaveBits = 9;
constexpr uint32_t kOctaveCodeMask = 511;

// Decoded values are offset to the middle of the linear values of a code.
int32_t decodeOffset(int segment)
{
    // In segment 3 each code spans 8 values, so the offset is 3, the middle of those values
    // rounded down.
    return segment >= 2 ? (int32_t{1} << (segment - 1)) - 1 : 0;
}

} // namespace

QLut::QLut(unsigned type)
    : m_type(type)
    , m_inverse(false)
{
    if (type > kMaximumType) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown QLut type!");
    }
    m_boundaryCount = type < 2 ? kBoundaries18Bit : kBoundaries16Bit;
    m_inverse = type == 1 || type == 3;
}

size_t QLut::getTableLength() const
{
    const int last = m_boundaryCount - 1;
    return static_cast<size_t>(m_inverse ? kSegmentCodes[last] : kSegmentLinear[last]);
}

void QLut::fillTable(std::span<int32_t> table) const
{
    if (table.size() < getTableLength()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "QLut table too short");
    }
    for (int k = 0; k + 1 < m_boundaryCount; ++k) {
        if (m_inverse) {
            for (int32_t j = 0; j < kSegmentCodes[k + 1] - kSegmentCodes[k]; ++j) {
                // For example, code 1537 is segment 2 with j 1, which gives 2048 + 4 + 1 = 2053,
                // the middle of 2052 to 2055 rounded down.
                table[kSegmentCodes[k] + j] = kSegmentLinear[k] + (j << k) + decodeOffset(k);
            }
        } else {
            for (int32_t j = 0; j < kSegmentLinear[k + 1] - kSegmentLinear[k]; ++j) {
                // For example, linear 2053 is segment 2 with j 5, which gives 1536 + (5 >> 2) =
                // 1537.
                table[kSegmentLinear[k] + j] = kSegmentCodes[k] + (j >> k);
            }
        }
    }
}

int32_t qlutEncode(uint32_t linear)
{
    if (linear <= kLinearCodeLimit) {
        return static_cast<int32_t>(linear);
    }
    if (linear < 2 * kLinearCodeLimit) {
        return static_cast<int32_t>(kLinearCodeLimit + ((linear >> 1) & kOctaveCodeMask));
    }
    int e = 2;
    // The loop finds e with linear in [2^(e+9), 2^(e+10)), and the mask drops the leading one
    // after the shift by e. For 2053, e is 2, giving 3 * 512 + (513 & 511) = 1537.
    while (uint64_t{linear} >= (uint64_t{1} << (e + 10))) {
        ++e;
    }
    return static_cast<int32_t>(((e + 1) << kCodesPerOctaveBits) + ((linear >> e) & kOctaveCodeMask));
}

int32_t qlutDecode(uint32_t code)
{
    if (code < kLinearCodeLimit) {
        return static_cast<int32_t>(code);
    }
    // The value is rebuilt with its leading one (1024) and a half step (the extra 1), and 1 is
    // subtracted after the shift. For code 1537 the mantissa is 1027 and the shift 1, so 2054 - 1
    // = 2053.
    const uint64_t mantissa = 2 * uint64_t{code & kOctaveCodeMask} + 1025;
    const uint32_t shift = (code >> kCodesPerOctaveBits) - 2;
    constexpr uint64_t kMaximum = std::numeric_limits<int32_t>::max();
    // The mantissa has 11 bits, so shifts of 21 and more leave the int32 range.
    if (shift > 31 || (mantissa << shift) - 1 > kMaximum) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>((mantissa << shift) - 1);
}

} // namespace camera_image_core
