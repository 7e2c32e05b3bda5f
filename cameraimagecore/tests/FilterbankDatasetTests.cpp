/*
 * Tests loading Filterbanks datasets through DatasetHandler: first the embedded defaults, then
 * clip datasets built from protobuf messages and loaded on top. The FilterbankDatabase reference
 * returned by loadDefaultFilterbanksDataset is the object that later loads change, so tests keep
 * it across loadBanks calls. Refused datasets are checked for their code and message and for the
 * banks and preambles left afterwards.
 */
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "cicFilterSelection.h"
#include "datasets/cicDatasetHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::makeBankMessage;

// Message values of the banks' effects and channels.
constexpr int kTexture = 1;
constexpr int kSmooth = 2;
constexpr int kRgb = 1;
// kLuma (2) and kChroma (3) correspond to database channels 1 and 2 in the lookups below, while
// effect values carry over unchanged.
constexpr int kLuma = 2;
constexpr int kChroma = 3;

const std::string kTextureId = "PIRL4_AFATexture_09T_0.1.0";
const std::string kSmoothLumaId = "GENERIC_AfaSmoothLuma_09T_0.1.1";
const std::string kSmoothChromaId = "GENERIC_AfaSmoothChroma_09T_0.0.7";

// Wraps the banks in one FilterbanksDataset under the given preamble name, puts it in a type 32,
// subtype 16 container and loads it. It returns what loadDataset returns.
uint32_t loadBanks(DatasetHandler& handler, const std::vector<datasets_protobuf::Filterbank>& banks,
                   const std::string& name = "clip banks")
{
    datasets_protobuf::FilterbanksDataset message;
    message.mutable_preamble()->set_name(name);
    for (const datasets_protobuf::Filterbank& bank : banks) {
        *message.add_filterbanks() = bank;
    }
    const std::vector<uint8_t> container = TestSupport::makeContainer(32, 16, message);
    return handler.loadDataset(container.data(), container.size());
}

TEST(FilterbankDataset, DefaultsHoldTheStatedBanks)
{
    DatasetHandler handler;
    // Before any load the database getter raises instead of returning an empty database.
    expectCicSignal([&] { handler.getFilterbankDatabase(); }, ErrorCodeDataMissing,
                    "No valid Filterbanks Dataset loaded!");
    const FilterbankDatabase& database = handler.loadDefaultFilterbanksDataset();
    // The returned reference and the getter refer to one object.
    EXPECT_EQ(&database, &handler.getFilterbankDatabase());
    EXPECT_EQ(database.getDefaultFilterbankId(1, 1), kTextureId);
    // One texture bank serves both (1, 1) and (1, 2).
    EXPECT_EQ(database.getDefaultFilterbankId(1, 2), kTextureId);
    EXPECT_EQ(database.getDefaultFilterbankId(2, 1), kSmoothLumaId);
    EXPECT_EQ(database.getDefaultFilterbankId(2, 2), kSmoothChromaId);
    EXPECT_FALSE(database.isValidFilterbankId(2, 2, kTextureId));
    expectCicSignal([&] { database.isValidFilterbankId(1, 3, kTextureId); }, ErrorCodeIllegalValue,
                    "Unsupported (Effect,Color Space Channel) pair for filterbank data: (1,3)");

    struct Bank {
        int effect;
        int channel;
        // id binds to the namespace-level identifiers, which outlive the array.
        const std::string& id;
        std::vector<double> frequencies;
    };
    const std::vector<double> texture = {0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65, 2.0 / 3.0, 0.7, 0.75, 0.8};
    const Bank banks[] = {
        {2, 1, kSmoothLumaId, {0.56, 0.62, 0.68, 0.74, 0.80}},
        {2, 2, kSmoothChromaId, {0.56, 0.80}},
        {1, 1, kTextureId, texture},
        {1, 2, kTextureId, texture},
    };
    for (const Bank& expected : banks) {
        SCOPED_TRACE(expected.id);
        const FilterbankData& bank = database.selectFilterbankData(expected.effect, expected.channel, expected.id);
        EXPECT_EQ(bank.numberOfTaps, 9);
        EXPECT_EQ(bank.numberOfFilters, static_cast<int32_t>(expected.frequencies.size()));
        ASSERT_EQ(bank.optimizedFrequencies.size(), expected.frequencies.size());
        for (size_t f = 0; f < expected.frequencies.size(); ++f) {
            EXPECT_DOUBLE_EQ(bank.optimizedFrequencies[f], expected.frequencies[f]);
        }
        // Each sharpness table holds filters times 9 values, 13 * 9 = 117 for texture.
        EXPECT_EQ(bank.sharpness0.size(), expected.frequencies.size() * 9);
        EXPECT_EQ(bank.sharpness1.size(), expected.frequencies.size() * 9);
    }
    ASSERT_EQ(database.getPreambles().size(), 1u);
    EXPECT_EQ(database.getPreambles()[0].name, "AFA Filter bank database");
    // Only the last ten characters of the version identifier are compared.
    EXPECT_EQ(database.getPreambles()[0].versionId.substr(database.getPreambles()[0].versionId.size() - 10),
              "2024-06-21");
    EXPECT_EQ(database.getPreambles()[0].sensorIds, std::vector<std::string>{"pirl4"});
}

TEST(FilterbankDataset, ClipBanksAccumulateAndReplaceWithoutChangingDefaults)
{
    DatasetHandler handler;
    const FilterbankDatabase& database = handler.loadDefaultFilterbanksDataset();
    // The first clip bank reuses the smooth-luma identifier with 3 taps. The second is a texture
    // bank in the chroma message channel, so it lands under (1, 2).
    loadBanks(handler, {makeBankMessage(kSmoothLumaId, kSmooth, kLuma, 2, 3),
                        makeBankMessage("CLIP_TEXTURE", kTexture, kChroma, 1, 9)});
    EXPECT_EQ(database.getDefaultFilterbankId(2, 1), kSmoothLumaId);
    EXPECT_EQ(database.selectFilterbankData(2, 1, kSmoothLumaId).numberOfTaps, 3); // the clip's bank
    EXPECT_TRUE(database.isValidFilterbankId(1, 2, "CLIP_TEXTURE"));
    EXPECT_TRUE(database.isValidFilterbankId(1, 2, kTextureId));
    // Neither clip bank changes a default, and the built-in texture bank stays valid beside the
    // clip's.
    EXPECT_EQ(database.getDefaultFilterbankId(1, 2), kTextureId);
    // The clip dataset's preamble is listed after the default one.
    EXPECT_EQ(database.getPreambles().size(), 2u);

    // The same dataset again is recognised by its CRC: its preamble is listed once.
    loadBanks(handler, {makeBankMessage(kSmoothLumaId, kSmooth, kLuma, 2, 3),
                        makeBankMessage("CLIP_TEXTURE", kTexture, kChroma, 1, 9)});
    EXPECT_EQ(database.getPreambles().size(), 2u);
}

TEST(FilterbankDataset, AFailingBankKeepsTheBanksBeforeIt)
{
    // 13 filters are declared, but only 12 frequencies remain after RemoveLast.
    datasets_protobuf::Filterbank twelveFrequencies = makeBankMessage("SECOND", kSmooth, kChroma, 13, 9);
    twelveFrequencies.mutable_optimized_frequencies()->RemoveLast();
    // 2 filters of 3 taps need 6 values, and sharpness_1 keeps 5.
    datasets_protobuf::Filterbank shortTable = makeBankMessage("SECOND", kSmooth, kChroma, 2, 3);
    shortTable.mutable_filterbank_sharpness_1()->mutable_values()->RemoveLast();
    // With 0 filters the table sizes still agree, 0 * 2^31 = 0. Only the tap count 2^31, beyond a
    // signed 32-bit value, is left to be refused.
    datasets_protobuf::Filterbank hugeTaps = makeBankMessage("SECOND", kSmooth, kChroma, 0, 0);
    hugeTaps.set_number_of_taps(0x80000000u);
    hugeTaps.mutable_filterbank_sharpness_0()->set_columns(0x80000000u);
    hugeTaps.mutable_filterbank_sharpness_1()->set_columns(0x80000000u);
    struct Case {
        const char* name;
        datasets_protobuf::Filterbank second;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"12 frequencies for 13 filters", twelveFrequencies, ErrorCodeDataMissing, "Malformed Filterbanks Dataset!"},
        {"a table one value short", shortTable, ErrorCodeDataMissing, "Malformed Filterbanks Dataset!"},
        {"taps beyond the 32-bit count", hugeTaps, ErrorCodeDataMissing, "Malformed Filterbanks Dataset!"},
        {"RGB channel", makeBankMessage("SECOND", kSmooth, kRgb, 1, 1), ErrorCodeUnsupportedDatasetContent,
         "Filterbanks dataset with unsupported Color Space Channel: 1"},
        {"no effect", makeBankMessage("SECOND", 0, kLuma, 1, 1), ErrorCodeUnsupportedDatasetContent,
         "Filterbank dataset with unsupported Effect: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handler per case keeps one case's partly loaded banks out of the next.
        DatasetHandler handler;
        const FilterbankDatabase& database = handler.loadDefaultFilterbanksDataset();
        expectCicSignal(
            [&] {
                loadBanks(handler, {makeBankMessage("FIRST", kSmooth, kLuma, 1, 9), c.second,
                                    makeBankMessage("THIRD", kSmooth, kLuma, 1, 9)});
            },
            c.code, c.message);
        // FIRST, which comes before the bad bank, stays loaded; SECOND and THIRD are absent. The
        // default is unchanged, and no preamble is added for the refused dataset.
        EXPECT_TRUE(database.isValidFilterbankId(2, 1, "FIRST"));
        EXPECT_FALSE(database.isValidFilterbankId(2, 2, "SECOND"));
        EXPECT_FALSE(database.isValidFilterbankId(2, 1, "THIRD"));
        EXPECT_EQ(database.getDefaultFilterbankId(2, 1), kSmoothLumaId);
        EXPECT_EQ(database.getPreambles().size(), 1u);
    }
}

TEST(FilterbankDataset, BanksMayCarryTheReservedFieldOne)
{
    datasets_protobuf::FilterbanksDataset message;
    *message.add_filterbanks() = makeBankMessage("WITH_FIELD_1", kTexture, kLuma, 1, 2);
    std::string bank = message.filterbanks(0).SerializeAsString();
    bank = std::string("\x0a\x03old", 5) + bank; // field 1 as a string
    // Wraps the bank with a leading byte and a one-byte length from bank.size(), so the bank must
    // stay small enough for that length to fit one byte.
    std::string payload = "\x12" + std::string(1, static_cast<char>(bank.size())) + bank;
    DatasetHandler handler;
    const std::vector<uint8_t> container = TestSupport::makeContainer(32, 16, payload);
    handler.loadDataset(container.data(), container.size());
    // The extra field is skipped: the bank loads and, as kTexture with kLuma, appears under (1,
    // 1).
    EXPECT_TRUE(handler.getFilterbankDatabase().isValidFilterbankId(1, 1, "WITH_FIELD_1"));
}

} // namespace
} // namespace camera_image_core
