/*
 * Tests how DatasetHandler turns a QUORCORE protobuf message, wrapped in a test container, into
 * the QuorcoreDatasetRecord that getQuorcoreDataset returns. Each test starts from
 * makeQuorcoreMessage, changes one part, packs the message with makeContainer and loads it through
 * the helpers below. summary flattens the fields a load can change into one string, so a whole
 * record can be checked with one comparison. The failure test then uses that string and the
 * record's address to show that a rejected load leaves the stored record as it was.
 */
#include "DatasetTestContainers.h"
#include "ExpectCicSignal.h"
#include "datasets/cicDatasetHandler.h"
#include "quorcore/cicQuorcore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::makeQuorcoreMessage;
using Message = datasets_protobuf::QuorcoreDataset;

// Packs the message into a test container with the given flags and returns what loadDataset
// returns; the failure test compares that value with DatasetHandler::kQuorcoreKind. Every call in
// this file passes 64 and 16 unchanged.
uint32_t load(DatasetHandler& handler, const Message& message, uint32_t flags = 1)
{
    const std::vector<uint8_t> container = TestSupport::makeContainer(64, 16, message, flags);
    return handler.loadDataset(container.data(), container.size());
}

// Returns a reference into the handler rather than a copy, and the failure test expects that
// reference to keep its address across later loads.
const QuorcoreDatasetRecord& loadAndGet(DatasetHandler& handler, const Message& message)
{
    load(handler, message);
    return handler.getQuorcoreDataset();
}

// The contents of a record that the failures could disturb, as one text.
std::string summary(const QuorcoreDatasetRecord& record)
{
    std::ostringstream text;
    text << record.preamble.name << " scale " << record.scaleFactor << " clip " << record.clippingPoint << " noise";
    for (const NoiseVectorEntry& entry : record.noiseVector) {
        text << ' ' << entry.red << '/' << entry.green << '/' << entry.blue;
    }
    // int{...} prints the two key parts as numbers even when they are character-sized types. Only
    // the row counts of a few kernel sets go into the text, so the summary notices whole sets
    // appearing or vanishing, not changed taps.
    for (const auto& [key, ratio] : record.ratios) {
        text << " ratio " << int{key.first} << '/' << int{key.second} << ' ' << ratio.note << " rows "
             << ratio.decompositionKernels.redLowPass.size() << ' ' << ratio.reconstructionKernels.greenHighPass.size()
             << " hf " << ratio.hfPrediction.greenLowPass.size() << " profiles " << ratio.profiles.size();
    }
    text << " curves " << record.redDecodingCurve.size() << ' ' << record.greenDecodingCurve.size() << ' '
         << record.blueDecodingCurve.size() << " offset " << record.linearDataOffset;
    return text.str();
}

// Every call here passes a message built by makeQuorcoreMessage, and the expected summary shows
// that such a message holds one ratio entry at index 0.
datasets_protobuf::KernelsAndProfiles& ratioOf(Message& message)
{
    return *message.mutable_kernels_and_profiles(0);
}

TEST(QuorcoreDataset, ConvertsEveryPartOfTheDataset)
{
    DatasetHandler handler;
    // With nothing loaded yet, reading the record must signal DataMissing.
    expectCicSignal([&] { handler.getQuorcoreDataset(); }, ErrorCodeDataMissing, "No valid QUORCORE Dataset loaded!");
    const QuorcoreDatasetRecord& record = loadAndGet(handler, makeQuorcoreMessage());
    // The six noise entries follow i/-i/2i, the one ratio is keyed 2/1, and each kernel set, the
    // HF prediction and all three curves keep their sizes (3 rows, 5 taps, 4 values).
    EXPECT_EQ(summary(record),
              "QUORCORE scale 0.5 clip 7 noise 0/0/0 1/-1/2 2/-2/4 3/-3/6 4/-4/8 5/-5/10 ratio 2/1 two to one rows 3 3 "
              "hf 5 profiles 1 curves 4 4 4 offset 0.01");
    // Ratios are looked up by the pair {full resolution ratio, second ratio}.
    const QuorcoreRatioRecord& ratio = record.ratios.at({2, 1});
    EXPECT_EQ(ratio.decompositionKernels.greenLowPass[1], (std::vector<double>{6, 7, 8, 9, 10}));
    EXPECT_EQ(ratio.decompositionKernels.greenLowPassFirstFilteringPosition, -2.0);
    EXPECT_EQ(ratio.reconstructionKernels.blueHighPassFirstFilteringPosition, -1.5);
    EXPECT_EQ(ratio.hfPrediction.hyperplaneTightness, 0.25);
    ASSERT_EQ(ratio.profiles.size(), 1u);
    EXPECT_EQ(ratio.profiles[0].name, "fine");
    EXPECT_EQ(ratio.profiles[0].bitrateCoreImage, 2.0);
    ASSERT_EQ(ratio.profiles[0].coreImageWeightTable.size(), 1u);
    EXPECT_EQ(ratio.profiles[0].coreImageWeightTable[0].gain, 3u);
    EXPECT_EQ(record.encodingSparseLutBaseValues, std::vector<int32_t>{-5});
    EXPECT_EQ(record.decodingSparseLutBaseValues, std::vector<int32_t>{5});
}

TEST(QuorcoreDataset, StoresValuesByTheirRules)
{
    DatasetHandler handler;
    Message message = makeQuorcoreMessage();
    // A clipping point of 0 is not kept as 0; the load is expected to store 53 instead.
    message.mutable_dithering_noise_vector()->set_clipping_point(0);
    // 70000 does not fit in uint16_t: it is expected back as 4464, that is 70000 − 65536, after
    // the message's existing offset 3.
    message.mutable_dithering_noise_vector()->add_line_offset_vector(70000);
    // 258 − 256 = 2, so this entry still lands on the key {2, 1}.
    ratioOf(message).set_ratio_full_resolution(258);
    // Cleared before the copy below, so both entries lack an HF prediction and the record is
    // expected to get the default kernels and tightness.
    ratioOf(message).clear_hf_prediction();
    // A second entry with the same key {2, 1}: the record is expected to hold one ratio with the
    // note "later", so the later entry replaces the earlier one.
    datasets_protobuf::KernelsAndProfiles later = ratioOf(message);
    later.set_note("later");
    later.set_ratio_full_resolution(2);
    *message.add_kernels_and_profiles() = later;
    message.mutable_coding_curve()->clear_blue_decoding_curve();
    cic_protobuf::Array2dOfSint32& noise = *message.mutable_dithering_noise_vector()->mutable_noise_vector();
    noise.set_rows(1024);
    // Starts at 18 because the message already holds 6 rows of 3 values; the loop fills up to 3072
    // values, which is 1024 rows × 3, matching set_rows(1024).
    for (int i = 6 * 3; i < 1024 * 3; ++i) {
        noise.add_values(i);
    }

    const QuorcoreDatasetRecord& record = loadAndGet(handler, message);
    EXPECT_EQ(record.clippingPoint, 53u);
    EXPECT_EQ(record.lineOffsetVector, (std::vector<uint16_t>{3, 4464}));
    EXPECT_EQ(record.noiseVector.size(), 1024u);
    ASSERT_EQ(record.ratios.size(), 1u);
    const QuorcoreRatioRecord& ratio = record.ratios.at({2, 1});
    EXPECT_EQ(ratio.note, "later");
    EXPECT_EQ(ratio.hfPrediction.hyperplaneTightness, 0.011578422971069813);
    EXPECT_EQ(ratio.hfPrediction.greenLowPass, defaultQuorcoreHfPrediction().greenLowPass);
    EXPECT_EQ(ratio.hfPrediction.blueHighPass, defaultQuorcoreHfPrediction().blueHighPass);
    // A red curve without a blue one: neither is stored.
    EXPECT_TRUE(record.redDecodingCurve.empty());
    EXPECT_TRUE(record.blueDecodingCurve.empty());
    EXPECT_EQ(record.greenDecodingCurve.size(), 4u);

    // Clearing only the blue HF high pass still loads, and red keeps its 5 taps, unlike the
    // failure case below in which red and blue both lose a tap.
    Message partialHighPass = makeQuorcoreMessage();
    ratioOf(partialHighPass).mutable_hf_prediction()->clear_blue_high_pass_kernel();
    EXPECT_EQ(loadAndGet(handler, partialHighPass).ratios.at({2, 1}).hfPrediction.redHighPass.size(), 5u);
}

TEST(QuorcoreDataset, AFailedLoadLeavesTheLoadedRecordAsItWas)
{
    // change edits a copy of the good message; code and message are what expectCicSignal must see
    // from the load.
    struct Case {
        const char* name;
        std::function<void(Message&)> change;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"no dithering noise vector", [](Message& m) { m.clear_dithering_noise_vector(); },
         ErrorCodeUnsupportedDatasetContent, "Noise entry of wrong dimensions!"},
        {"noise vector of 4 columns",
         [](Message& m) { m.mutable_dithering_noise_vector()->mutable_noise_vector()->set_columns(4); },
         ErrorCodeUnsupportedDatasetContent, "Noise entry of wrong dimensions!"},
        {"noise rows beyond the values",
         [](Message& m) { m.mutable_dithering_noise_vector()->mutable_noise_vector()->set_rows(7); },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
        {"a kernel array shorter than rows x columns",
         [](Message& m) {
             // Removing one value leaves fewer values than rows × columns.
             ratioOf(m).mutable_reconstruction_kernels()->mutable_blue_high_pass()->mutable_values()->RemoveLast();
         },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
        {"kernel rows without columns",
         [](Message& m) {
             *ratioOf(m).mutable_decomposition_kernels()->mutable_red_high_pass() = TestSupport::makeRealArray(3, 0);
         },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
        {"no reconstruction kernels", [](Message& m) { ratioOf(m).clear_reconstruction_kernels(); },
         ErrorCodeDataMissing, "Green low pass kernel set is of 0 size!"},
        {"no green high pass", [](Message& m) { ratioOf(m).mutable_decomposition_kernels()->clear_green_high_pass(); },
         ErrorCodeDataMissing, "Green high pass kernel set is of 0 size!"},
        {"red low pass of 2 kernels",
         [](Message& m) {
             *ratioOf(m).mutable_decomposition_kernels()->mutable_red_low_pass() = TestSupport::makeRealArray(2, 5);
         },
         ErrorCodeDataMissing, "The three low pass kernel sets are not of the same size!"},
        {"blue high pass of 4 kernels",
         [](Message& m) {
             *ratioOf(m).mutable_reconstruction_kernels()->mutable_blue_high_pass() = TestSupport::makeRealArray(4, 5);
         },
         ErrorCodeDataMissing, "The three high pass kernel sets are not of the same size!"},
        {"empty HF green low pass",
         [](Message& m) { ratioOf(m).mutable_hf_prediction()->clear_green_low_pass_kernel(); }, ErrorCodeDataMissing,
         "HF prdiction green low pass kernel is of 0 size!"},
        {"empty HF green high pass",
         [](Message& m) { ratioOf(m).mutable_hf_prediction()->clear_green_high_pass_kernel(); }, ErrorCodeDataMissing,
         "HF prdiction green high pass kernel is of 0 size!"},
        {"HF red and blue low pass of 4 taps",
         [](Message& m) {
             // Red and blue drop to 4 taps while green keeps 5.
             ratioOf(m).mutable_hf_prediction()->mutable_red_low_pass_kernel()->RemoveLast();
             ratioOf(m).mutable_hf_prediction()->mutable_blue_low_pass_kernel()->RemoveLast();
         },
         ErrorCodeDataMissing, "The three HF prediction low pass kernels are not of the same size!"},
        {"HF red and blue high pass of 4 taps",
         [](Message& m) {
             ratioOf(m).mutable_hf_prediction()->mutable_red_high_pass_kernel()->RemoveLast();
             ratioOf(m).mutable_hf_prediction()->mutable_blue_high_pass_kernel()->RemoveLast();
         },
         ErrorCodeDataMissing, "The three HF prediction high pass kernels are not of the same size!"},
        {"no coding curve, after every ratio", [](Message& m) { m.clear_coding_curve(); }, ErrorCodeDataMissing,
         "Green decoding curve is of 0 size!"},
        {"blue curve one value short",
         [](Message& m) { m.mutable_coding_curve()->mutable_blue_decoding_curve()->RemoveLast(); },
         ErrorCodeDataMissing, "The three decoding curves are not of the same size!"},
        // The maximum signal value is a curve value as an unsigned 32-bit integer.
        {"green curve value -1",
         [](Message& m) { m.mutable_coding_curve()->mutable_green_decoding_curve()->Set(3, -1.0); },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
        {"green curve value NaN",
         [](Message& m) { m.mutable_coding_curve()->mutable_green_decoding_curve()->Set(0, std::nan("")); },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
        {"red curve value 1e20",
         [](Message& m) { m.mutable_coding_curve()->mutable_red_decoding_curve()->Set(1, 1e20); }, ErrorCodeDataMissing,
         "Malformed QUORCORE Dataset!"},
        {"blue curve value 2^32",
         [](Message& m) { m.mutable_coding_curve()->mutable_blue_decoding_curve()->Set(2, 4294967296.0); },
         ErrorCodeDataMissing, "Malformed QUORCORE Dataset!"},
    };

    DatasetHandler handler;
    const Message good = makeQuorcoreMessage();
    // Taken once; every later check reads the record through this one reference.
    const QuorcoreDatasetRecord& record = loadAndGet(handler, good);
    const std::string before = summary(record);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy of good, so changes never pile up across cases.
        Message bad = good;
        // Naming the preamble after the case means that a failed load which wrote even the name
        // would make the summary differ from before.
        bad.mutable_preamble()->set_name(c.name);
        c.change(bad);
        expectCicSignal([&] { load(handler, bad); }, c.code, c.message);
        // A failed load must neither move nor rebuild the stored record.
        EXPECT_EQ(&handler.getQuorcoreDataset(), &record);
        EXPECT_EQ(summary(record), before);
        // The stored header still names the good dataset, which the record still holds.
        EXPECT_EQ(load(handler, good), DatasetHandler::kQuorcoreKind);
        EXPECT_EQ(summary(record), before);
    }
    // A payload that does not parse as the message at all.
    const std::vector<uint8_t> unparsable = TestSupport::makeContainer(64, 16, std::string("\x0a\x05QU"));
    expectCicSignal([&] { handler.loadDataset(unparsable.data(), unparsable.size()); }, ErrorCodeDataMissing,
                    "Failed to parse QUORCORE Dataset!");
    EXPECT_EQ(summary(record), before);

    // A later good dataset replaces the whole record in place.
    Message other = good;
    // Setting ratio_core_image to 2 moves the key to {2, 2}; the old {2, 1} entry is expected to
    // be gone, not kept beside it.
    ratioOf(other).set_ratio_core_image(2);
    EXPECT_EQ(&loadAndGet(handler, other), &record);
    ASSERT_EQ(record.ratios.size(), 1u);
    EXPECT_TRUE(record.ratios.contains({2, 2}));
}

} // namespace
} // namespace camera_image_core
