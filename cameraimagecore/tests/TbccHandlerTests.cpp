/*
 * Checks TbccHandler, which maps ND filter indices to TBCC tablesets and serves software and
 * hardware tables for a colour temperature. After init a single default tableset serves every
 * filter. setBlobSetAndNdFilterMap installs one tableset per blob plus a filter-to-blob map,
 * checks the set in a fixed order and keeps the filter count unchanged on refusal. blobSet builds
 * the input structure from TbccTestBlobs, and expectCicSignal checks each code-3 refusal with its
 * message.
 */
#include "ExpectCicSignal.h"
#include "TbccTestBlobs.h"
#include "color/cicTbccHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;

// Zeroes the whole structure first, so map entries and blob slots left unset read 0. blobCount
// keeps the real number of blobs even past kTbccMaximumEntries, but only that many are copied, so
// an oversized count can be tested without writing past the array.
std::unique_ptr<TbccBlobSetAndNdFilterMap> blobSet(uint16_t filters, std::vector<uint16_t> map,
                                                   const std::vector<std::vector<uint8_t>>& blobs)
{
    auto set = std::make_unique<TbccBlobSetAndNdFilterMap>();
    std::memset(set.get(), 0, sizeof(*set));
    set->ndFilterCount = filters;
    std::copy(map.begin(), map.end(), set->filterToBlobMap);
    set->blobCount = static_cast<uint16_t>(blobs.size());
    for (size_t i = 0; i < std::min(blobs.size(), kTbccMaximumEntries); ++i) {
        set->blobs[i].size = static_cast<uint32_t>(blobs[i].size());
        std::memcpy(set->blobs[i].data, blobs[i].data(), blobs[i].size());
    }
    return set;
}

TEST(TbccHandler, ServesTheDefaultForEveryFilter)
{
    TbccHandler handler;
    handler.init(4, 4);
    EXPECT_EQ(handler.getNumberOfTablesets(), 1u);
    TbccTable first;
    TbccTable second;
    LumaCorrectionCoefficientsSw luma{};
    // At 2000 the coefficient equals the first luma value of the camera type 2 default set checked
    // in the tableset tests.
    handler.getTbccTablesSw(3, first, second, luma, 2000.0);
    EXPECT_EQ(luma.c[0], static_cast<double>(-0.5357574f));
    std::vector<int32_t> hwFirst(4096);
    std::vector<int32_t> hwSecond(4096);
    LumaCorrectionCoefficientsHw hwLuma{};
    handler.getTbccTablesHw(0, 4096, 1024.0f, 4, hwFirst.data(), hwSecond.data(), hwLuma, 11000.0);
    // At 11000 the last coefficient is scaled by 1024 and rounded: 1024 * 0.9959899 is about
    // 1019.9, so 1020.
    EXPECT_EQ(hwLuma.c[3], static_cast<int32_t>(std::round(1024.0f * 0.9959899f)));
    // Filters 0 to 3 are valid here; 4 and -1 are refused.
    expectCicSignal([&] { handler.getTablesetIndex(4); }, 3, "Invalid ND filter ID.");
    expectCicSignal([&] { handler.getTablesetIndex(-1); }, 3, "Invalid ND filter ID.");
}

TEST(TbccHandler, FiltersBeyondTheMapAreRefused)
{
    TbccHandler handler;
    handler.init(2, 2);
    // Asking for fewer filters leaves the count at 2. Asking for 12 admits index 9 but not 10 or
    // 11, so indices stop at 10 whatever is requested.
    handler.setNumberOfNdFilters(1);
    EXPECT_EQ(handler.getNumberOfNdFilters(), 2u);
    handler.setNumberOfNdFilters(12);
    EXPECT_EQ(handler.getTablesetIndex(9), 0);
    expectCicSignal([&] { handler.getTablesetIndex(10); }, 3, "Invalid ND filter ID.");
    expectCicSignal([&] { handler.getTablesetIndex(11); }, 3, "Invalid ND filter ID.");
}

TEST(TbccHandler, InstallsBlobSets)
{
    TbccHandler handler;
    handler.init(4, 4);
    const auto set =
        blobSet(2, {1, 0}, {TestSupport::makeTbccBlob({2000, 6000}), TestSupport::makeTbccBlob({2000, 6000}, 2, 5.0f)});
    // Strict mode refuses a set of 2 filters when 4 are expected and keeps the single default
    // tableset. Non-strict mode below accepts the same set.
    expectCicSignal([&] { handler.setBlobSetAndNdFilterMap(*set, 4, true); }, 3,
                    "Number of ND filters doesn't match the expected number of filters for given camera model!");
    EXPECT_EQ(handler.getNumberOfTablesets(), 1u);
    handler.setBlobSetAndNdFilterMap(*set, 4, false);
    EXPECT_EQ(handler.getNumberOfNdFilters(), 4u);
    EXPECT_EQ(handler.getNumberOfTablesets(), 2u);
    // Map {1, 0} sends filter 0 to index 1 and filter 1 to index 0. Filters 2 and 3 lie beyond the
    // map and fall back to 0, so filters 2 and 1 share a tableset.
    EXPECT_EQ(handler.getTablesetIndex(0), 1);
    EXPECT_EQ(handler.getTablesetIndex(2), 0);
    EXPECT_EQ(handler.getTablesetIndex(3), 0);
    EXPECT_TRUE(handler.usesDifferentTableset(0, 1));
    EXPECT_FALSE(handler.usesDifferentTableset(2, 1));
    // The 5.0f marks the tables built from the second blob.
    EXPECT_EQ(handler.getTableset(0).getEntries()[0].first[0][0], 5.0f);

    // reset sends filter 0 back to index 0 but keeps both installed tablesets.
    handler.reset();
    EXPECT_EQ(handler.getTablesetIndex(0), 0);
    EXPECT_EQ(handler.getNumberOfTablesets(), 2u);
    ASSERT_EQ(handler.getTableset(0).getEntries().size(), 2u);
    EXPECT_EQ(handler.getTableset(0).getEntries()[1].first[64][64], static_cast<float>(1.0 / 3.0));
}

TEST(TbccHandler, RefusesInvalidSetsInOrder)
{
    const std::vector<uint8_t> blob = TestSupport::makeTbccBlob({2000});
    const struct {
        const char* name;
        std::unique_ptr<TbccBlobSetAndNdFilterMap> set;
        uint16_t expected;
        bool strict;
        const char* message;
    } cases[] = {
        {"expected above ten", blobSet(0, {}, {}), 11, false,
         "Number of ND filters doesn't match the expected number of filters for given camera model!"},
        {"more filters than expected", blobSet(3, {0, 0, 0}, {blob}), 2, false,
         "Number of ND filters doesn't match the expected number of filters for given camera model!"},
        {"more than ten filters", blobSet(11, {}, {blob}), 0, false,
         "Number of ND filters is larger than the maximum number of filters in the blob set!"},
        {"no filter", blobSet(0, {}, {blob}), 0, true, "Number of ND filters needs to be at least 1!"},
        {"too many blobs", blobSet(1, {0}, std::vector<std::vector<uint8_t>>(11, std::vector<uint8_t>(1))), 0, true,
         "Number of blobs is larger than maximum allowed number of blob entries!"},
        {"map beyond the blobs", blobSet(2, {0, 1}, {blob}), 2, true, "Invalid value in filter to blob index map!"},
        {"no blob", blobSet(1, {0}, {}), 1, true, "Invalid value in filter to blob index map!"},
    };
    // Each invalid set must be refused with its own message and must leave the filter count set by
    // init(2, 2).
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TbccHandler handler;
        handler.init(2, 2);
        expectCicSignal([&] { handler.setBlobSetAndNdFilterMap(*testCase.set, testCase.expected, testCase.strict); }, 3,
                        testCase.message);
        EXPECT_EQ(handler.getNumberOfNdFilters(), 2u);
    }
    TbccHandler handler;
    handler.init(2, 2);
    auto oversized = blobSet(1, {0}, {blob});
    // A blob one byte over the slot capacity is refused as a buffer size error.
    oversized->blobs[0].size = kTbccBlobSlotCapacity + 1;
    expectCicSignal([&] { handler.setBlobSetAndNdFilterMap(*oversized, 1, true); }, 3,
                    "TBCC blob error: Illegal size of buffer!");
    // With 2 filters, index 3 is out of range.
    expectCicSignal([&] { handler.usesDifferentTableset(3, 3); }, 3, "Filter index out of range!");
}

} // namespace
