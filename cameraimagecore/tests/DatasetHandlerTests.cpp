/*
 * Tests the dataset handler, which reads a container made of a 32-byte header and a protobuf
 * payload. The header gives a type, a subtype and a CRC-set flag at byte 20. The handler converts
 * the payload into the record of its kind and returns that kind's identifier. Containers come from
 * the embedded defaults or from messages built here. The tests check kind identifiers, refusal of
 * unknown kinds, skipping of a payload already converted, the stated content of the defaults, and
 * that a malformed or unparsable payload raises a CicSignal while the record loaded before is
 * kept.
 */
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "datasets/cicDatasetHandler.h"
#include "datasets/cicEmbeddedDatasets.h"
#include "protos/noise_4d_lut_dataset.pb.h"
#include "protos/sarn_dataset.pb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::bytesOf;
using TestSupport::expectCicSignal;
using TestSupport::makeContainer;
using TestSupport::payloadOf;

uint32_t load(DatasetHandler& handler, const std::vector<uint8_t>& container)
{
    return handler.loadDataset(container.data(), container.size());
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first, so text.size() - end.size() cannot wrap below zero.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

datasets_protobuf::Noise4dLutDataset defaultNoiseMessage()
{
    datasets_protobuf::Noise4dLutDataset message;
    // Starting from the embedded default's payload lets a test alter one field of an otherwise
    // valid message.
    EXPECT_TRUE(message.ParseFromString(payloadOf(embeddedNoise4dLutDataset())));
    return message;
}

TEST(DatasetHandler, ReturnsTheKindIdentifierOfEachKind)
{
    DatasetHandler handler;
    datasets_protobuf::FilterbanksDataset banks;
    *banks.add_filterbanks() = TestSupport::makeBankMessage("B", 1, 2, 2, 3);
    EXPECT_EQ(load(handler, bytesOf(embeddedSarnDataset0())), 1048592u);
    EXPECT_EQ(load(handler, bytesOf(embeddedNoise4dLutDataset())), 2097168u);
    EXPECT_EQ(load(handler, makeContainer(32, 16, banks)), 1048608u);
    EXPECT_EQ(load(handler, makeContainer(64, 16, TestSupport::makeQuorcoreMessage())), 1048640u);
    // Each kind has its own record, so loading one kind leaves the kinds loaded before it in
    // place.
    EXPECT_TRUE(handler.isSarnLoaded() && handler.isNoise4dLutLoaded() && handler.isFilterbanksLoaded() &&
                handler.isQuorcoreLoaded());
}

TEST(DatasetHandler, RefusesKindsOutsideTheTable)
{
    DatasetHandler handler;
    const std::string payload = payloadOf(embeddedSarnDataset0());
    // Type 48 and subtype 64 are not in the table; the message names both numbers, and nothing is
    // loaded.
    expectCicSignal([&] { load(handler, makeContainer(48, 16, payload)); }, ErrorCodeUnsupportedDatasetContent,
                    "Given binary data does not represent one of the supported datasets! Type is: 48 Subtype is : 16");
    expectCicSignal([&] { load(handler, makeContainer(16, 64, payload)); }, ErrorCodeUnsupportedDatasetContent,
                    "Given binary data does not represent one of the supported datasets! Type is: 16 Subtype is : 64");
    EXPECT_FALSE(handler.isSarnLoaded());
}

TEST(DatasetHandler, ADatasetWithTheStoredSetCrcIsNotParsedAgain)
{
    // Sarn dataset 1's payload under Sarn dataset 0's header: same CRC field, different content.
    struct Case {
        const char* name;
        uint8_t storedFlags;
        uint8_t newFlags;
        // The second payload is expected to be skipped only when both flags are 1.
        bool skipped;
    };
    const Case cases[] = {
        {"both CRCs set", 1, 1, true},
        {"new CRC not set", 1, 0, false},
        {"stored CRC not set", 0, 1, false},
    };
    const std::vector<uint8_t> sarn0 = bytesOf(embeddedSarnDataset0());
    const std::string otherPayload = payloadOf(embeddedSarnDataset1());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatasetHandler handler;
        // The record is kept by reference, and its sparse LUT size shows which payload was
        // converted last.
        const SarnDatasetRecord& record = handler.loadDefaultSarnDataset(0);
        std::vector<uint8_t> first = sarn0;
        first[20] = c.storedFlags;
        EXPECT_EQ(load(handler, first), DatasetHandler::kSarnKind); // stores the header with these flags
        // The first 32 bytes are dataset 0's header, CRC field included, followed by dataset 1's
        // payload, so the CRC matches content it was not computed over.
        std::vector<uint8_t> second(sarn0.begin(), sarn0.begin() + 32);
        second.insert(second.end(), otherPayload.begin(), otherPayload.end());
        second[20] = c.newFlags;
        EXPECT_EQ(load(handler, second), DatasetHandler::kSarnKind);
        // Dataset 0's sparse LUT has 29 entries and dataset 1's has 31, as the next test shows.
        EXPECT_EQ(record.sparseLut.size, c.skipped ? 29u : 31u);
    }
}

TEST(DatasetHandler, DefaultSarnDatasetsHoldTheirStatedContent)
{
    struct Case {
        int index;
        const char* sensor;
        uint64_t sparseEntries;
        size_t noiseValues;
    };
    const std::vector<std::vector<double>> oldWeights = {{0.5, 0}, {0.625, 1}, {0.75, 2}, {0.0, 3}};
    DatasetHandler handler;
    for (const Case& c : {Case{0, "p2w", 29, 4096}, Case{1, "pirl4", 31, 8192}}) {
        SCOPED_TRACE(c.index);
        // Dataset 1 after dataset 0 replaces the whole record in place.
        const SarnDatasetRecord& record = handler.loadDefaultSarnDataset(c.index);
        EXPECT_EQ(record.preamble.name, "SARN");
        EXPECT_TRUE(endsWith(record.preamble.versionId, "2024-06-07")) << record.preamble.versionId;
        EXPECT_EQ(record.preamble.sensorIds, std::vector<std::string>{c.sensor});
        EXPECT_TRUE(record.preamble.cameraIds.empty());
        EXPECT_TRUE(record.preamble.description.empty());
        EXPECT_EQ(record.sparseLut.size, c.sparseEntries);
        EXPECT_EQ(record.sparseLut.baseValues.size(), c.sparseEntries);
        EXPECT_EQ(record.sparseLut.deltaValues.size(), c.sparseEntries);
        EXPECT_EQ(record.oldWeightSelectedTable.rows, 4u);
        EXPECT_EQ(record.oldWeightSelectedTable.columns, 2u);
        EXPECT_EQ(record.oldWeightSelectedTable.values, oldWeights);
        EXPECT_EQ(record.fullNoiseLut.size(), c.noiseValues);
        // Loading a default again returns the same record object.
        EXPECT_EQ(&record, &handler.loadDefaultSarnDataset(c.index));
    }
    // Only default indices 0 and 1 exist.
    expectCicSignal([&] { handler.loadDefaultSarnDataset(2); }, ErrorCodeIllegalValue,
                    "Unknown default SARN Dataset requested!");
}

TEST(DatasetHandler, DefaultNoise4dLutHoldsItsStatedGrid)
{
    DatasetHandler handler;
    // Asking for the record before any load raises a signal instead of returning an empty record.
    expectCicSignal([&] { handler.getNoise4dLutDataset(); }, ErrorCodeDataMissing,
                    "No valid Noise 4D LUT Dataset loaded!");
    const Noise4dLutDatasetRecord& record = handler.loadDefaultNoise4dLutDataset();
    EXPECT_EQ(&record, &handler.getNoise4dLutDataset());
    EXPECT_EQ(record.preamble.name, "Noise4DLut");
    EXPECT_TRUE(endsWith(record.preamble.versionId, "2024-06-13"));
    EXPECT_EQ(record.preamble.sensorIds, std::vector<std::string>{"pirl4"});
    ASSERT_EQ(record.cctPoints.size(), 7u);
    EXPECT_EQ(record.cctPoints.front(), 2000.0);
    EXPECT_EQ(record.cctPoints.back(), 11000.0);
    EXPECT_EQ(record.tintPoints, (std::vector<double>{-16, -8, 0, 8, 16}));
    EXPECT_EQ(record.asaPoints, (std::vector<double>{160, 200, 400, 800, 1600, 3200, 6400}));
    ASSERT_EQ(record.yPoints.size(), 100u);
    EXPECT_EQ(record.yPoints.front(), 0.0);
    EXPECT_EQ(record.yPoints.back(), 65535.0);
    for (const Noise4dTable* table : {&record.sigmaY, &record.sigmaCb, &record.sigmaCr}) {
        EXPECT_EQ(table->cctCount, 7u);
        EXPECT_EQ(table->tintCount, 5u);
        EXPECT_EQ(table->asaCount, 7u);
        EXPECT_EQ(table->yCount, 100u);
        // 7 * 5 * 7 * 100 = 24500 values in each sigma table.
        EXPECT_EQ(table->total, 24500u);
        EXPECT_EQ(table->values.size(), 24500u);
    }
    EXPECT_EQ(record.noiseModelVersionNumber, 1101u);
}

TEST(DatasetHandler, MalformedSarnAndNoiseDatasetsLeaveThePreviousRecord)
{
    DatasetHandler handler;
    const SarnDatasetRecord& sarn = handler.loadDefaultSarnDataset(0);
    const Noise4dLutDatasetRecord& noise = handler.loadDefaultNoise4dLutDataset();

    // Three malformed messages: a stated size of 2 with only one base and one delta value, a
    // 4-by-2 table that claims 5 rows, and a huge row count with no columns set.
    datasets_protobuf::SarnDataset shortLut;
    shortLut.mutable_sparse_lut()->set_size(2);
    shortLut.mutable_sparse_lut()->add_base_values(1);
    shortLut.mutable_sparse_lut()->add_delta_values(1);
    datasets_protobuf::SarnDataset shortTable;
    *shortTable.mutable_old_weight_selected_table() = TestSupport::makeRealArray(4, 2);
    shortTable.mutable_old_weight_selected_table()->set_rows(5);
    datasets_protobuf::SarnDataset rowsWithoutColumns;
    rowsWithoutColumns.mutable_old_weight_selected_table()->set_rows(4000000000u);
    for (const auto* message : {&shortLut, &shortTable, &rowsWithoutColumns}) {
        expectCicSignal([&] { load(handler, makeContainer(16, 16, *message)); }, ErrorCodeDataMissing,
                        "Malformed SARN Dataset!");
    }
    // Still 29 entries, so none of the failed loads touched the record.
    EXPECT_EQ(sarn.sparseLut.size, 29u);

    datasets_protobuf::Noise4dLutDataset shortCr = defaultNoiseMessage();
    // sigma_cr loses one of its 24500 values, and wrongAxis gives sigma_cb a zs count of 6 while
    // its values stay as they were.
    shortCr.mutable_sigma_cr()->mutable_values()->RemoveLast();
    datasets_protobuf::Noise4dLutDataset wrongAxis = defaultNoiseMessage();
    wrongAxis.mutable_sigma_cb()->set_zs(6);
    for (const auto* message : {&shortCr, &wrongAxis}) {
        expectCicSignal([&] { load(handler, makeContainer(16, 32, *message)); }, ErrorCodeDataMissing,
                        "Malformed Noise 4D LUT Dataset!");
    }
    EXPECT_EQ(noise.sigmaCr.values.size(), 24500u);
    EXPECT_EQ(noise.noiseModelVersionNumber, 1101u);
}

// The denoiser hands an old weight out as a 32-bit integer: a value that is not finite or whose
// integer part does not fit is refused at load, and the previous record stays.
TEST(DatasetHandler, OldWeightsThatNoInt32HoldsAreRefused)
{
    DatasetHandler handler;
    const SarnDatasetRecord& sarn = handler.loadDefaultSarnDataset(0);
    // Builds a SARN container whose 2-by-2 old-weight table ends with the value under test.
    const auto withOldWeight = [](double value) {
        datasets_protobuf::SarnDataset message;
        cic_protobuf::Array2dOfReal* table = message.mutable_old_weight_selected_table();
        table->set_rows(2);
        table->set_columns(2);
        for (double entry : {0.25, 1.0, 0.55, value}) {
            table->add_values(entry);
        }
        return makeContainer(16, 16, message);
    };
    // 1e300 and NaN are not finite; 2147483648 is one past INT32_MAX and -2147483649 is one below
    // INT32_MIN.
    for (double value : {1e300, std::nan(""), 2147483648.0, -2147483649.0}) {
        SCOPED_TRACE(value);
        expectCicSignal([&] { load(handler, withOldWeight(value)); }, ErrorCodeIllegalValue,
                        "Malformed SARN Dataset! An old weight is not finite or does not fit 32 bits.");
        EXPECT_EQ(sarn.sparseLut.size, 29u);
    }
    // Truncated toward zero, -2147483648.5 and 2147483647.5 give exactly INT32_MIN and INT32_MAX,
    // so both load, and the table keeps the fraction.
    EXPECT_EQ(load(handler, withOldWeight(-2147483648.5)), DatasetHandler::kSarnKind);
    EXPECT_EQ(load(handler, withOldWeight(2147483647.5)), DatasetHandler::kSarnKind);
    EXPECT_EQ(sarn.oldWeightSelectedTable.values[1][1], 2147483647.5);
}

TEST(DatasetHandler, NoiseSigmasKeepTheirLow16Bits)
{
    datasets_protobuf::Noise4dLutDataset message;
    message.add_cct_points(5000);
    message.add_tint_points(0);
    message.add_asa_points(800);
    message.add_y_points(0);
    message.add_y_points(1);
    for (cic_protobuf::Array4dOfUInt32* table :
         {message.mutable_sigma_y(), message.mutable_sigma_cb(), message.mutable_sigma_cr()}) {
        table->set_xs(1);
        table->set_ys(1);
        table->set_zs(1);
        table->set_ws(2);
        // 65537 exceeds 16 bits and keeps only its low bits, 1; 65535 fits whole.
        table->add_values(65537);
        table->add_values(65535);
    }
    DatasetHandler handler;
    load(handler, makeContainer(16, 32, message));
    EXPECT_EQ(handler.getNoise4dLutDataset().sigmaY.values, (std::vector<uint16_t>{1, 65535}));
}

TEST(DatasetHandler, ParsingFollowsTheWireFormat)
{
    // full_noise_lut (field 4, doubles) unpacked, and a field 99 that the schema does not define.
    std::string unpacked;
    for (const double value : {0.25, 0.5}) {
        unpacked += '\x21';
        unpacked.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    unpacked += "\x98\x06\x05";
    DatasetHandler handler;
    // The unpacked doubles and the undefined field parse without a signal; the record checked is
    // the one the default load returns, which the load after it fills again.
    load(handler, makeContainer(16, 16, unpacked));
    const SarnDatasetRecord& record = handler.loadDefaultSarnDataset(0);
    load(handler, makeContainer(16, 16, unpacked, 0)); // CRC not set: converted again
    EXPECT_EQ(record.fullNoiseLut, (std::vector<double>{0.25, 0.5}));

    datasets_protobuf::SarnDataset invalidText;
    // The parser refuses this name, so the load reports a failed parse rather than a malformed
    // dataset.
    invalidText.mutable_preamble()->set_name("\xff\xfe");
    expectCicSignal([&] { load(handler, makeContainer(16, 16, invalidText.SerializePartialAsString())); },
                    ErrorCodeDataMissing, "Failed to parse SARN Dataset!");
    // One byte that parses as no message; no noise record was loaded before it, and none is loaded
    // after.
    expectCicSignal([&] { load(handler, makeContainer(16, 32, std::string("\xff"))); }, ErrorCodeDataMissing,
                    "Failed to parse Noise 4D LUT Dataset!");
    EXPECT_FALSE(handler.isNoise4dLutLoaded());
}

} // namespace
} // namespace camera_image_core
