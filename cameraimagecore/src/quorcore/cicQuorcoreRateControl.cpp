/*
 * Derives an encoder's picture geometry and splits its byte budget. coreImageGeometry or
 * detailDataGeometry turns a recording size and ratio into width, height, precinct and slice
 * counts, and splitBudget divides the budget into the five sizes of a RateControlSetting. Each
 * intermediate passes through checkedSize or checkedDivisor, so a size that would go negative,
 * exceed 32 bits or divide by zero throws the one CicSignal of throwInvalidSize.
 */
#include "quorcore/cicQuorcoreRateControl.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace camera_image_core {

namespace {

constexpr uint64_t kMaxSize = std::numeric_limits<uint32_t>::max();

[[noreturn]] void throwInvalidSize()
{
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid size set in recording height or width.");
}

// A size that must be a 32-bit count: non-negative, finite and within 32 bits.
uint64_t checkedSize(double value)
{
    // The negated test refuses NaN as well, and the cast below truncates toward zero.
    if (!(value >= 0.0) || value > static_cast<double>(kMaxSize)) {
        throwInvalidSize();
    }
    return static_cast<uint64_t>(value);
}

uint64_t checkedSize(int64_t value)
{
    if (value < 0 || static_cast<uint64_t>(value) > kMaxSize) {
        throwInvalidSize();
    }
    return static_cast<uint64_t>(value);
}

uint64_t checkedDivisor(uint64_t value)
{
    if (value == 0) {
        throwInvalidSize();
    }
    return value;
}

} // namespace

EncoderGeometry coreImageGeometry(uint32_t width, uint32_t height, uint8_t ratioFull, uint8_t ratioLow)
{
    const uint64_t full = checkedDivisor(ratioFull);
    EncoderGeometry geometry;
    // Example: 1920 x 1080 with full 2 and low 1 gives 960 x 540, then ceil(540 / 4) = 135
    // precincts and ceil(135 / 4) = 34 slices.
    geometry.width = (uint64_t{width} + ratioLow) / full;
    geometry.height = (uint64_t{height} + ratioLow) / full;
    geometry.precincts = (geometry.height + 3) / 4;
    geometry.slices = (geometry.precincts + 3) / 4;
    return geometry;
}

EncoderGeometry detailDataGeometry(uint32_t width, uint32_t height, uint8_t ratioFull, uint8_t ratioLow)
{
    const int64_t full = static_cast<int64_t>(checkedDivisor(ratioFull));
    // Example: height 1080, full 2 and low 1 give lines = (1081 - 1) / 2 = 540 and perPrecinct =
    // max(1, 1) = 1, so 540 precincts.
    const int64_t lines = (int64_t{ratioLow} * (int64_t{height} + 1) - 1) / full;
    const int64_t perPrecinct = std::max<int64_t>(full - ratioLow, ratioLow);
    checkedDivisor(static_cast<uint64_t>(perPrecinct));
    EncoderGeometry geometry;
    geometry.width = width;
    geometry.height = height;
    geometry.precincts = checkedSize((lines + perPrecinct - 1) / perPrecinct);
    geometry.slices = (geometry.precincts + 3) / 4;
    return geometry;
}

void splitBudget(const EncoderGeometry& geometry, double bitrate, const BudgetConstants& constants,
                 const BudgetFactors& factors, RateControlSetting& out)
{
    // The pixel count is a 32-bit product: a picture whose count would wrap is refused.
    if (geometry.width > kMaxSize || geometry.height > kMaxSize || geometry.width * geometry.height > kMaxSize) {
        throwInvalidSize();
    }
    // The short-circuit test above forms this product only once both factors fit 32 bits, so it
    // cannot wrap in 64 bits first.
    const uint64_t pixels = geometry.width * geometry.height;
    const uint64_t precincts = checkedDivisor(geometry.precincts);
    const uint64_t slices = geometry.slices;
    // Each slice's first precinct has its own size, so the regular size is spread over precincts -
    // slices. Zero such precincts is refused because the count is a divisor below.
    const uint64_t otherPrecincts = precincts > slices ? precincts - slices : 0;
    checkedDivisor(otherPrecincts);

    const uint64_t total = checkedSize(std::floor(static_cast<double>(pixels) * bitrate / 8.0));
    // The byte count of 2 x precinctConstant bits, rounded up, plus 5. For example,
    // precinctConstant 20 gives (40 + 7) / 8 + 5 = 10.
    const int64_t perPrecinctOverhead = (2 * int64_t{constants.precinctConstant} + 7) / 8 + 5;
    const uint64_t payload =
        checkedSize(static_cast<int64_t>(total) - constants.headerA - constants.headerB -
                    6 * static_cast<int64_t>(slices) - 2 - static_cast<int64_t>(precincts) * perPrecinctOverhead);
    const uint64_t share = payload / precincts;
    const uint64_t first = checkedSize(std::floor(factors.firstPrecinct * static_cast<double>(share)));
    const uint64_t inSlice = checkedSize(std::floor(factors.firstPrecinctInSlice * static_cast<double>(share)));
    const uint64_t rest = checkedSize(static_cast<int64_t>(payload) - static_cast<int64_t>(first) -
                                      static_cast<int64_t>(slices - 1) * static_cast<int64_t>(inSlice));
    const uint64_t carryover = checkedSize(std::ceil(factors.maximumCarryover * static_cast<double>(share)));
    // The remainder of the regular split goes to the first precinct, so firstPrecinct + (slices -
    // 1) x inSlice + otherPrecincts x precinctSize equals payload exactly. For example, rest 1000
    // over 101 precincts gives 9 each and 91 extra.
    const uint64_t firstPrecinct = checkedSize(static_cast<int64_t>(first + rest % otherPrecincts));
    const uint64_t totalSize = checkedSize(static_cast<int64_t>(total) - constants.headerA);

    out.totalSize = static_cast<uint32_t>(totalSize);
    out.firstPrecinctSize = static_cast<uint32_t>(firstPrecinct);
    out.firstPrecinctInSliceSize = static_cast<uint32_t>(inSlice);
    out.precinctSize = static_cast<uint32_t>(rest / otherPrecincts);
    out.maximumCarryover = static_cast<uint32_t>(carryover);
}

} // namespace camera_image_core
