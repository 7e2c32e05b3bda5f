/*
 * Tests FilterbankDatabase lookups, replacement and refusals on a database from defaultDatabase.
 * Lookups are keyed by an (effect, channel) pair plus an exact identifier, and each pair keeps one
 * default identifier. Refusals are checked by their raw code numbers and full messages.
 */
#include "AuraTestBanks.h"
#include "ExpectCicSignal.h"
#include "cicFilterSelection.h"
#include "datasets/cicFilterbankDatabase.h"
#include "error/cicExceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;

TEST(FilterbankDatabase, BanksByPairAndIdentifier)
{
    const FilterbankDatabase database = TestSupport::defaultDatabase();
    EXPECT_EQ(database.getDefaultFilterbankId(2, 1), "SMOOTH_LUMA"); // a non-default bank keeps the default
    EXPECT_EQ(database.getDefaultFilterbankId(1, 2), "TEXTURE");
    EXPECT_TRUE(database.isValidFilterbankId(2, 1, "SECOND"));
    EXPECT_FALSE(database.isValidFilterbankId(2, 2, "TEXTURE")); // only under the texture pairs
    EXPECT_FALSE(database.isValidFilterbankId(1, 1, "texture")); // exact match
    // The texture bank holds 13 filters of 9 taps, so each sharpness table has 117 values.
    const FilterbankData& bank = database.selectFilterbankData(1, 2, "TEXTURE");
    EXPECT_EQ(bank.numberOfFilters, 13);
    EXPECT_EQ(bank.numberOfTaps, 9);
    EXPECT_EQ(bank.sharpness0.size(), 13u * 9u);
}

TEST(FilterbankDatabase, ReplacingABankAndMakingItTheDefault)
{
    FilterbankDatabase database = TestSupport::defaultDatabase();
    FilterbankData replacement = TestSupport::builtInBank("SECOND", SensorIdPirl3, 11);
    // Adding with the last argument true replaces the stored SECOND bank under (2, 1) and makes it
    // that pair's default.
    database.addFilterbankData(2, 1, replacement, true);
    EXPECT_EQ(database.getDefaultFilterbankId(2, 1), "SECOND");
    EXPECT_EQ(database.selectFilterbankData(2, 1, "SECOND").numberOfTaps, 11);
}

TEST(FilterbankDatabase, RefusalsCarryTheirCodes)
{
    FilterbankDatabase database = TestSupport::defaultDatabase();
    // For an unsupported pair, isValidFilterbankId raises instead of returning false.
    expectCicSignal([&] { database.isValidFilterbankId(1, 3, "TEXTURE"); }, 3,
                    "Unsupported (Effect,Color Space Channel) pair for filterbank data: (1,3)");
    // Pair (9, 9) is reported only through the empty identifier, so that refusal comes before any
    // pair check.
    expectCicSignal([&] { database.selectFilterbankData(9, 9, ""); }, 3, "Empty string for the filterbank ID.");
    expectCicSignal([&] { database.selectFilterbankData(2, 2, "TEXTURE"); }, 6,
                    "No filterbank loaded matching the following filter criteria (Effect,Color Space Channel,ID): "
                    "(2,2,TEXTURE)");
    expectCicSignal([&] { database.addFilterbankData(0, 1, FilterbankData{}, true); }, 3,
                    "Attempting to load filterbank data of unsupported (Effect,Color Space Channel): (0,1)");
    // A freshly constructed database has no defaults.
    expectCicSignal([&] { FilterbankDatabase{}.getDefaultFilterbankId(2, 2); }, 34,
                    "Programming error: No default filterbank has been loaded before use for the following filter "
                    "criteria (Effect,Color Space Channel,ID): (2,2)");
}

} // namespace
} // namespace camera_image_core
