#include "QuorImageSdkTransforms/Common/data/ExpTables.inc"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

namespace QuorImageSdkTransforms::Common {
namespace {

// True when `entry` is within half a unit in the last place of double of e^argument, taking
// expl (64-bit mantissa) as the reference and allowing for its own error of about one unit.
::testing::AssertionResult isNearestDouble(double entry, long double argument)
{
    const long double reference = expl(argument);
    const long double halfUlp =
        (static_cast<long double>(std::nextafter(entry, std::numeric_limits<double>::infinity())) - entry) / 2;
    const long double referenceError = reference * std::numeric_limits<long double>::epsilon() * 2;
    const long double distance = std::fabs(static_cast<long double>(entry) - reference);
    if (distance <= halfUlp + referenceError)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "e^" << static_cast<double>(argument) << ": entry " << entry << " is "
                                         << static_cast<double>(distance / halfUlp) << " half-ulps away";
}

TEST(ExpTables, WholeNumberTableHoldsNearestDoubles)
{
    ASSERT_EQ(ExpTables::kWholeExp.size(), 195u);
    for (std::size_t i = 0; i < ExpTables::kWholeExp.size(); ++i)
        EXPECT_TRUE(isNearestDouble(ExpTables::kWholeExp[i], static_cast<long double>(i) - 104));
}

TEST(ExpTables, FractionTableHoldsNearestDoubles)
{
    ASSERT_EQ(ExpTables::kFractionExp.size(), 128u);
    for (std::size_t j = 0; j < ExpTables::kFractionExp.size(); ++j)
        EXPECT_TRUE(isNearestDouble(ExpTables::kFractionExp[j], static_cast<long double>(j) / 128));
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
