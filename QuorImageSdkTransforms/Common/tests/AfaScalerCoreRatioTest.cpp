// The terms the AfaScaler gives an image-core scaler for a stage's ratio.
#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerCoreRatio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// Beside the type, where the test framework looks them up.
bool operator==(const ScalerTerms& a, const ScalerTerms& b)
{
    return a.in == b.in && a.out == b.out;
}

void PrintTo(const ScalerTerms& terms, std::ostream* out)
{
    *out << terms.in << "/" << terms.out;
}

namespace {

using QuorImageSdk::Types::Rational;

// By search over every denominator: the fraction p/q nearest to small/large with 1 <= p < q <= limit,
// the smallest q among equally near ones, turned the way round of in/out.
ScalerTerms nearestBySearch(int64_t in, int64_t out, int64_t limit)
{
    const int64_t small = std::min(in, out);
    const int64_t large = std::max(in, out);
    int64_t bestP = 0;
    int64_t bestQ = 0;
    for (int64_t q = 2; q <= limit; ++q) {
        for (int64_t p = std::max<int64_t>(1, small * q / large); p <= std::min(q - 1, small * q / large + 1); ++p) {
            // |small/large - p/q| against |small/large - bestP/bestQ|, both times large.
            const int64_t distance = std::llabs(small * q - p * large);
            if (bestQ == 0 || distance * bestQ < std::llabs(small * bestQ - bestP * large) * q) {
                bestP = p;
                bestQ = q;
            }
        }
    }
    const auto p = static_cast<int32_t>(bestP);
    const auto q = static_cast<int32_t>(bestQ);
    return in < out ? ScalerTerms{p, q} : ScalerTerms{q, p};
}

TEST(AfaScalerCoreRatio, TermsThatFitAreHandedAsTheyAre)
{
    const struct {
        Rational ratio;
        int32_t largest;
        ScalerTerms terms;
    } cases[] = {
        {Rational(2, 1), 8000, {2, 1}},
        {Rational(32, 30), 8000, {16, 15}},
        {Rational(1920, 3840), 8192, {1, 2}},
        {Rational(8000, 7999), 8000, {8000, 7999}},
        {Rational(8192, 1), 8192, {8192, 1}},
        {Rational(2, 1), 1, {2, 1}} /* a limit below 2 counts as 2 */,
        {Rational(-1, 9000), 8000, {-1, 9000}} /* not positive: left for the core to refuse */,
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitScalerTerms(c.ratio, c.largest), c.terms)
            << c.ratio.numerator() << "/" << c.ratio.denominator() << " up to " << c.largest;
    }
}

TEST(AfaScalerCoreRatio, TermsBeyondTheLimitGiveTheNearestRatioOnTheSameSideOfOne)
{
    const struct {
        const char* name;
        int64_t in;
        int64_t out;
        int32_t largest;
        ScalerTerms terms; // by hand
    } cases[] = {
        {"an upscale 160 to 8001", 160, 8001, 8000, {159, 7951}},
        {"a downscale 8001 to 160", 8001, 160, 8000, {7951, 159}},
        {"10000 to 9999 in a range to 8192", 10000, 9999, 8192, {8192, 8191}},
        {"a second stage 16001 to 18", 16001, 18, 8000, {889, 1}},
        {"a first stage 16001 to 9001", 16001, 9001, 8000, {4574, 2573}},
        {"nearest is 1/1, an equal ratio the core treats apart", 16001, 16002, 8000, {7999, 8000}},
        {"nearest is 0/1", 1, 9000, 8000, {1, 8000}},
        {"nearest is 1/0", 9000, 1, 8000, {8000, 1}},
        {"1/3 and 1/2 as near: the smaller terms", 5, 12, 3, {1, 2}},
        {"a limit below 2 counts as 2", 3, 5, 1, {1, 2}},
    };
    for (const auto& c : cases) {
        const ScalerTerms terms = fitScalerTerms(Rational(c.in, c.out), c.largest);
        EXPECT_EQ(terms, c.terms) << c.name;
        EXPECT_EQ(terms, nearestBySearch(c.in, c.out, std::max(c.largest, 2))) << c.name;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common::AfaScaler
