/*
 * Pins the renoise patch table: its first twelve entries, its range of 0 to 885, its 521 distinct
 * values and its unsorted order. It also checks that the float form holds each integer exactly
 * over all kRenoisePatchSize entries.
 */
#include "quor3/cicRenoisePatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace camera_image_core {
namespace {

TEST(RenoisePatch, KeepsItsFixedStartRangeAndVariety)
{
    const auto values = renoisePatchInt();
    const int32_t start[] = {440, 56, 40, 94, 63, 251, 88, 485, 184, 59, 76, 171};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), values.begin()));
    EXPECT_EQ(*std::min_element(values.begin(), values.end()), 0);
    EXPECT_EQ(*std::max_element(values.begin(), values.end()), 885);
    EXPECT_EQ(std::set<int32_t>(values.begin(), values.end()).size(), 521u);
    EXPECT_FALSE(std::is_sorted(values.begin(), values.end()));
}

TEST(RenoisePatch, FloatFormHoldsTheSameWholeNumbers)
{
    const auto integers = renoisePatchInt();
    const auto floats = renoisePatchFloat();
    // ASSERT stops at the first mismatch and reports its index.
    for (size_t i = 0; i < kRenoisePatchSize; ++i) {
        ASSERT_EQ(floats[i], static_cast<float>(integers[i])) << i;
    }
}

} // namespace
} // namespace camera_image_core
