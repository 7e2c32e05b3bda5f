/*
 * Builds a logarithmic RAW code and its inverse. encode is computed directly for each linear
 * value. The decode direction has no closed form here, so buildKnots scans every tabulated value
 * and collapses each run of equal codes into one knot, and decode and fillInverseTable interpolate
 * linearly between those knots. Every decode call rebuilds the knots from scratch.
 */
#include "lutFunc/cicQLutLogTable.h"

#include "error/cicExceptions.h"
#include "math/cicResampling.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr double kReference = 256.0; // linear value of code 0 without toe
constexpr double kToeSpan = 768.0;   // the toe vanishes at kReference + kToeSpan = 1024
constexpr double kCodesPerOctave = 512.0;

int32_t roundToInt32(double value)
{
    return static_cast<int32_t>(std::round(value));
}

} // namespace

QLutLogTable::QLutLogTable(unsigned bits, double blackLevel)
    : m_blackLevel(blackLevel)
    , m_size(static_cast<uint64_t>(std::exp2(bits)))
{
    const double c = std::clamp(kReference - blackLevel, 0.0, kReference);
    // With c = 256 - black, the toe at the black level is m_toe * (1 + c/768)^4 = c, so x + t is
    // 256 there and the code is 0. Black 0 gives c 256 and a toe of 256 / (4/3)^4 = 81; a black
    // above 256 gives no toe.
    m_toe = c / std::pow(1.0 + c / kToeSpan, 4);
}

int32_t QLutLogTable::encode(size_t linear) const
{
    const double x = static_cast<double>(linear);
    if (x < m_blackLevel) {
        return 0;
    }
    // The quartic factor reaches 0 at 1024, so there the code is 512 * log2(1024 / 256) = 1024.
    const double t = x < kReference + kToeSpan ? m_toe * std::pow(1.0 - (x - kReference) / kToeSpan, 4) : 0.0;
    return roundToInt32(kCodesPerOctave * std::log2((x + t) / kReference));
}

void QLutLogTable::fillTable(std::span<int32_t> table) const
{
    if (table.size() < m_size) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Log table too short");
    }
    for (uint64_t i = 0; i < m_size; ++i) {
        table[i] = encode(i);
    }
}

void QLutLogTable::buildKnots(QLutLogKnots& knots) const
{
    knots.codes.clear();
    knots.linear.clear();
    knots.maxCode = 0.0;
    uint64_t first = 0;
    while (first < m_size) {
        const int32_t code = encode(first);
        uint64_t last = first;
        while (last + 1 < m_size && encode(last + 1) == code) {
            ++last;
        }
        const bool firstRun = first == 0;
        const bool lastRun = last + 1 == m_size;
        const double linear =
            firstRun || lastRun ? static_cast<double>(last) : std::round((static_cast<double>(first) + last) / 2.0);
        knots.codes.push_back(code);
        knots.linear.push_back(linear);
        knots.maxCode = code;
        first = last + 1;
    }
}

int32_t QLutLogTable::decode(unsigned code) const
{
    QLutLogKnots knots;
    buildKnots(knots);
    const double query = code;
    double linear = 0.0;
    interpolateLinear(static_cast<int>(knots.codes.size()), knots.codes.data(), knots.linear.data(), 1, &query,
                      &linear);
    return roundToInt32(linear);
}

void QLutLogTable::fillInverseTable(std::span<int32_t> table) const
{
    QLutLogKnots knots;
    buildKnots(knots);
    // One entry for each code from 0 to maxCode inclusive, so a maxCode of 4000 needs 4001
    // entries.
    const size_t count = static_cast<size_t>(knots.maxCode) + 1;
    if (table.size() < count) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Inverse log table too short");
    }
    std::vector<double> queries(count);
    for (size_t c = 0; c < count; ++c) {
        queries[c] = static_cast<double>(c);
    }
    std::vector<double> linear(count, 0.0);
    // All codes are interpolated in one call against a single knot build, where decode rebuilds
    // the knots for each code.
    interpolateLinear(static_cast<int>(knots.codes.size()), knots.codes.data(), knots.linear.data(),
                      static_cast<int>(count), queries.data(), linear.data());
    for (size_t c = 0; c < count; ++c) {
        table[c] = roundToInt32(linear[c]);
    }
}

} // namespace camera_image_core
