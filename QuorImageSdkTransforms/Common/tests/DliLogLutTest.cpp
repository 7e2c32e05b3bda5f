#include "QuorImageSdkTransforms/Common/DliLogLut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace QuorImageSdkTransforms::Common {
namespace {

TEST(DliLogLut, LogToLinearSpansFullRangeFromEmptyVector)
{
    std::vector<uint16_t> table;
    makeDliLogToLinearLut(table);
    ASSERT_EQ(table.size(), 4096u);
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table.back(), 65535);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
}

TEST(DliLogLut, LinearToLogSpansFullRange)
{
    std::vector<uint16_t> table;
    makeLinearToDliLogLut(table);
    ASSERT_EQ(table.size(), 65536u);
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table.back(), 4095);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
}

// Every entry is written: a longer vector full of sentinels is cut to size and keeps none of them.
TEST(DliLogLut, LongerVectorsAreCutAndFullyOverwritten)
{
    std::vector<uint16_t> logToLinear(5000, 0xBEEF);
    makeDliLogToLinearLut(logToLinear);
    std::vector<uint16_t> fresh;
    makeDliLogToLinearLut(fresh);
    EXPECT_EQ(logToLinear, fresh);

    std::vector<uint16_t> linearToLog(70000, 0xBEEF);
    makeLinearToDliLogLut(linearToLog);
    fresh.clear();
    makeLinearToDliLogLut(fresh);
    EXPECT_EQ(linearToLog, fresh);
}

TEST(DliLogLut, TablesAreNearInverses)
{
    std::vector<uint16_t> logToLinear;
    std::vector<uint16_t> linearToLog;
    makeDliLogToLinearLut(logToLinear);
    makeLinearToDliLogLut(linearToLog);
    for (int code = 0; code < 4096; ++code) {
        const int roundTrip = linearToLog[logToLinear[code]];
        // Near black several codes share one linear value; above it the round trip is exact to a code.
        if (code >= 1024)
            EXPECT_LE(std::abs(roundTrip - code), 1) << "code " << code;
        else
            EXPECT_LE(roundTrip, code + 1) << "code " << code;
    }
}

} // namespace
} // namespace QuorImageSdkTransforms::Common
