/*
 * Compares a first operand, held by pointer, with each visited value. Each visit casts the first
 * operand to the visited value's type through PropertyCastVisitor and then runs a comparison
 * specific to that type, recording both the sign and whether the cast succeeded. Integers are
 * widened to 64 bits with their signedness kept, and floats compare within an absolute tolerance.
 * Texts compare by bytes and then by length, while blobs, arrays and UUIDs use their element or
 * byte comparisons. The result means something only when isComparable() is true; otherwise it
 * holds a fixed fallback.
 */
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueCompareVisitor.h"

#include "QuorImageSdk/Metadata/PropertyCast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace QuorImageSdk::Metadata::Visitors {

namespace {

// What a first operand that does not convert compares as.
constexpr int32_t kNarrowIntegerFallback = 1;
// With 0 as the fallback, a failed cast looks like equality, so callers must check isComparable as
// well.
constexpr int32_t kOtherFallback = 0;

// Floats closer than this compare equal.
constexpr float kFloatTolerance = 2e-6f;

// Needs only operator<, and gives 0 when neither operand is less than the other.
template <typename T>
int32_t threeWay(const T& a, const T& b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int32_t compareFloats(float a, float b) noexcept
{
    // The tolerance is absolute: 1.0f and 1.000001f give 0. For large values such as 1e6f,
    // neighbouring floats lie 0.0625 apart, so any two distinct ones compare by plain order.
    const float difference = a - b;
    if (std::fabs(difference) <= kFloatTolerance) {
        return 0;
    }
    return std::signbit(difference) ? -1 : 1;
}

// memcmp over the common prefix, its value unreduced; then the length difference, clamped.
int32_t compareTexts(std::string_view a, std::string_view b) noexcept
{
    // "ab" against "abc" matches over the common "ab", so the result is 2 - 3 = -1. For "abc"
    // against "abd", memcmp's own negative value is returned unchanged. memcmp is skipped on an
    // empty prefix, where a view's data may be null.
    const size_t common = std::min(a.size(), b.size());
    if (common > 0) {
        if (const int order = std::memcmp(a.data(), b.data(), common)) {
            return order;
        }
    }
    const int64_t difference = static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size());
    // Sizes more than 2^31 apart would overflow int32_t, so the difference is clamped and only its
    // sign is kept.
    if (difference > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (difference < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(difference);
}

} // namespace

PropertyValueComparison::PropertyValueComparison(const IPropertyValue& other) noexcept
    : m_other(&other)
{
}

// The cast first operand is the left argument of compare, so the sign is first operand minus
// visited value. Both members are overwritten on every visit.
template <typename Comparison, typename Compare>
void PropertyValueComparison::compareAs(int32_t notComparableResult, Compare compare)
{
    detail::PropertyCastVisitor<Comparison> cast;
    m_other->accept(cast);
    m_comparable = cast.ok;
    m_result = cast.ok ? compare(cast.value) : notComparableResult;
}

void PropertyValueComparison::operator()(bool value)
{
    compareAs<bool>(kOtherFallback, [value](bool a) { return threeWay(a, value); });
}

// An int16_t visited value sets narrow, so a failed cast gives 1; an int64_t visited value gives
// 0.
void PropertyValueComparison::compareInteger(int64_t value, bool narrow)
{
    compareAs<int64_t>(narrow ? kNarrowIntegerFallback : kOtherFallback,
                       [value](int64_t a) { return threeWay(a, value); });
}

void PropertyValueComparison::compareInteger(uint64_t value, bool narrow)
{
    compareAs<uint64_t>(narrow ? kNarrowIntegerFallback : kOtherFallback,
                        [value](uint64_t a) { return threeWay(a, value); });
}

void PropertyValueComparison::operator()(const Types::Rational& value)
{
    compareAs<Types::Rational>(kOtherFallback, [&value](const Types::Rational& a) { return a.compare(value); });
}

void PropertyValueComparison::operator()(float value)
{
    compareAs<float>(kOtherFallback, [value](float a) { return compareFloats(a, value); });
}

void PropertyValueComparison::operator()(const char* chars, size_t length)
{
    const std::string_view value(chars, length);
    // The comparison is bytewise over a view of chars, with no locale and no copy.
    compareAs<std::string_view>(kOtherFallback, [value](std::string_view a) { return compareTexts(a, value); });
}

void PropertyValueComparison::operator()(const Types::Blob& value)
{
    compareAs<Types::Blob>(kOtherFallback, [&value](const Types::Blob& a) {
        return Types::Blob::compareElements(a.data(), a.size(), value.data(), value.size());
    });
}

void PropertyValueComparison::operator()(const Types::BlobArray& value)
{
    compareAs<Types::BlobArray>(kOtherFallback, [&value](const Types::BlobArray& a) { return a.compare(value); });
}

void PropertyValueComparison::operator()(const Types::FloatArray& value)
{
    compareAs<Types::FloatArray>(kOtherFallback, [&value](const Types::FloatArray& a) {
        return Types::FloatArray::compareElements(a.data(), a.size(), value.data(), value.size());
    });
}

void PropertyValueComparison::operator()(const Types::UInt16Array& value)
{
    compareAs<Types::UInt16Array>(kOtherFallback, [&value](const Types::UInt16Array& a) {
        return Types::UInt16Array::compareElements(a.data(), a.size(), value.data(), value.size());
    });
}

void PropertyValueComparison::operator()(const Types::UUID& value)
{
    compareAs<Types::UUID>(kOtherFallback, [&value](const Types::UUID& a) {
        // memcmp's raw value, not just -1, 0 or 1, becomes the result.
        return std::memcmp(a.data(), value.data(), Types::UUID::size());
    });
}

} // namespace QuorImageSdk::Metadata::Visitors
