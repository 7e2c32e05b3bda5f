/*
 * Tests QuorcoreHandler, which reads a QuorcoreDatasetRecord through a pointer and serves profile
 * lists, dithering tables, sparse LUTs, encoder settings and HF prediction kernels from it. Most
 * operations read the profile chosen by an earlier setProfile and look it up in the dataset again
 * on each call. Every error comes out as a CicSignal carrying a code, a message and a location,
 * which signalOf catches so that cases can be checked in loops. The fixture builds its dataset
 * with TestSupport::makeQuorcoreDataset, and tests change that dataset directly to reach edge
 * cases.
 */
#include "CapturedCicLog.h"
#include "QuorcoreTestDataset.h"

#include "error/cicExceptions.h"
#include "quorcore/cicQuorcore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Shared tails of the handler's messages; cases append the ratio as "full/low".
const std::string kRatioText =
    " exists in the loaded dataset for the ratio ratio_full_resolution / ratio_low_resolution: ";
const std::string kNoData =
    "No QUORCORE data exists in the loaded dataset for the ratio ratio_full_resolution / ratio_low_resolution: ";

// Runs body, which must throw a CicSignal, and returns it.
CicSignal signalOf(const std::function<void()>& body)
{
    // Only CicSignal is caught, so any other exception escapes and fails the test.
    try {
        body();
    } catch (const CicSignal& signal) {
        return signal;
    }
    // ADD_FAILURE rather than FAIL, so that a loop over cases goes on after a body that does not
    // throw.
    ADD_FAILURE() << "no CicSignal thrown";
    return CicSignal();
}

// dataset is declared before handler, so it is built first and already exists when the handler
// takes its address.
struct HandlerFixture : ::testing::Test {
    QuorcoreDatasetRecord dataset = TestSupport::makeQuorcoreDataset();
    QuorcoreHandler handler{&dataset};
};

TEST(QuorcoreHandler, EveryOperationNeedsTheDataset)
{
    // Built without a dataset, so every operation below must hit the missing-dataset check.
    const QuorcoreHandler handler;
    QuorcoreProfileBasicInfo list[QuorcoreHandler::kMaxProfiles];
    uint8_t count = 0;
    std::vector<uint16_t> offsets, lookup;
    float strength = 0, saturation = 0;
    static ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize];
    std::vector<ColorPoint<int16_t>> inverse;
    static int32_t base[QuorcoreHandler::kSparseLutSize], delta[QuorcoreHandler::kSparseLutSize];
    RateControlSetting setting;
    QuorcoreHfPrediction<float> prediction;
    QuorcoreKernelSets<float> kernels;
    QuorcoreKernelSets<int32_t> intKernels;
    // setProfile is not const, so it needs a handler of its own that is not const.
    QuorcoreHandler mutableHandler;
    const std::function<void()> operations[] = {
        [&] { handler.getProfileList(list, count); },
        [&] { mutableHandler.setProfile(1, 2, 1); },
        [&] { handler.getDitheringLineOffsets(offsets, lookup); },
        [&] { handler.getDitheringInformation(strength, saturation); },
        [&] { handler.getDitheringNoiseVector(noise); },
        [&] { handler.getInverseDitheringNoiseVector(1.0f, 1.0f, inverse); },
        [&] { handler.getLogSparseLut(true, SparseLutModeDifference, base, delta); },
        [&] { handler.getJpegXsEncoderSetting(setting); },
        [&] { handler.getHfEncoderSetting(setting); },
        [&] { handler.getReconstructionHfPrediction(2, 1, prediction); },
        [&] { handler.getReconstructionKernels(2, 1, kernels); },
        [&] { handler.getReconstructionKernelsInt(8, 10, intKernels); },
        [&] { handler.getDecompositionKernelsInt(8, 10, intKernels); },
    };
    for (size_t i = 0; i < std::size(operations); ++i) {
        const CicSignal signal = signalOf(operations[i]);
        EXPECT_EQ(signal.getCode(), 6) << "operation " << i;
        EXPECT_STREQ(signal.getMessage(), "QUORCORE handler lacks access to the dataset! Has the dataset been loaded?")
            << "operation " << i;
        // The location may come from any cicQuorcore*.cpp file, followed by a line number and
        // ERROR.
        EXPECT_THAT(signal.getLocation(), MatchesRegex(R"(quorcore/cicQuorcore[A-Za-z]*\.cpp:[0-9]+ ERROR)"));
    }
}

TEST_F(HandlerFixture, ErrorsOfTheProfileBasedOperations)
{
    RateControlSetting setting;
    std::vector<ColorPoint<int16_t>> inverse;
    static ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize];
    static int32_t base[QuorcoreHandler::kSparseLutSize], delta[QuorcoreHandler::kSparseLutSize];
    QuorcoreHfPrediction<float> prediction;
    float strength = 0, saturation = 0;
    const struct {
        const char* behaviour;
        std::function<void()> body;
        int code;
        std::string message;
    } cases[] = {
        {"without setProfile the selection is ratio 0/0",
         [&] { handler.getDitheringInformation(strength, saturation); }, 6, kNoData + "0/0"},
        {"an unknown ratio", [&] { handler.setProfile(3, 4, 1); }, 6, kNoData + "4/1"},
        {"an unknown profile of a known ratio", [&] { handler.setProfile(3, 2, 1); }, 6,
         "The given Profile ID 3 does not exist in the loaded dataset for the ratio ratio_full_resolution / "
         "ratio_low_resolution: 2/1"},
        {"a selected profile that the dataset lost",
         [&] {
             // Profile 7 exists for 2/1, so the selection succeeds; removing the last profile
             // afterwards shows that the selection is looked up again when it is used.
             handler.setProfile(7, 2, 1);
             dataset.ratios[{2, 1}].profiles.pop_back();
             handler.getDitheringInformation(strength, saturation);
         },
         6, "No QUORCORE profile 7" + kRatioText + "2/1"},
        {"encoder settings only for 2/1",
         [&] {
             // 3/1 holds profile 2, so the selection succeeds and only the encoder setting fails.
             handler.setProfile(2, 3, 1);
             handler.getJpegXsEncoderSetting(setting);
         },
         26, "Calculation for sizes of non-dyadic cases is not yet implemented"},
        {"a recording width of 0 before the dataset is consulted",
         [&] {
             // The dataset is removed, yet the size error comes out, so the width is checked
             // before the dataset is reached.
             handler.setDataset(nullptr);
             handler.setRecordingSize(0, 3164);
             handler.getHfEncoderSetting(setting);
         },
         3, "Invalid size set in recording height or width."},
        {"more than 30 weights",
         [&] {
             // 31 weights, one more than the limit of 30 in the case name.
             handler.setProfile(1, 2, 1);
             dataset.ratios[{2, 1}].profiles[0].detailDataWeightTable.resize(31);
             handler.getHfEncoderSetting(setting);
         },
         1, "More than Profile::MAX_GAIN_AND_PRIORITY_ENTRIES loaded!"},
        {"a noise vector of 1023 entries",
         [&] {
             handler.setProfile(1, 2, 1);
             dataset.noiseVector.pop_back();
             handler.getDitheringNoiseVector(noise);
         },
         3, "Dithering noise vector in dataset different than expected size: 1023 != 1024"},
        {"2047 base values",
         [&] {
             // No setProfile here: the sparse LUT reads the dataset without a selected profile.
             dataset.decodingSparseLutBaseValues.pop_back();
             handler.getLogSparseLut(false, SparseLutModeDifference, base, delta);
         },
         3, "Base values in dataset different than expected size: 2047 != 2048"},
        {"an unknown sparse-LUT mode",
         [&] { handler.getLogSparseLut(true, static_cast<SparseLutMode>(3), base, delta); }, 3,
         "Unsupported interpolation method for sparse lut"},
        {"HF prediction of an unknown ratio", [&] { handler.getReconstructionHfPrediction(4, 1, prediction); }, 6,
         "No known QUORCORE HF prediction reconstruction kernel exists for the ratio ratio_full_resolution / "
         "ratio_low_resolution: 4/1"},
        {"a scale factor of 0 gives no dithering value",
         [&] {
             // Also without setProfile; the inverse noise vector depends only on dataset values
             // and the arguments.
             dataset.scaleFactor = 0.0;
             handler.getInverseDitheringNoiseVector(1.0f, 1.0f, inverse);
         },
         3, "Dithering noise value out of range."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // Dataset and handler are rebuilt for each case, so changes made by one body never reach
        // the next.
        dataset = TestSupport::makeQuorcoreDataset();
        handler = QuorcoreHandler(&dataset);
        const CicSignal signal = signalOf(c.body);
        EXPECT_EQ(signal.getCode(), c.code);
        EXPECT_EQ(signal.getMessage(), c.message);
    }
}

TEST_F(HandlerFixture, AFailedSetProfileKeepsTheSelection)
{
    // Profile 1 of 2/1 is selected, and the two rejected calls below must leave it in place.
    handler.setProfile(1, 2, 1);
    EXPECT_EQ(signalOf([&] { handler.setProfile(3, 2, 1); }).getCode(), 6);
    EXPECT_EQ(signalOf([&] { handler.setProfile(1, 4, 1); }).getCode(), 6);
    float strength = 0, saturation = 0;
    handler.getDitheringInformation(strength, saturation);
    // Strength 4 and saturation 0.5 are profile 1's values, the same ones the noise-vector test
    // relies on.
    EXPECT_EQ(strength, 4.0f);
    EXPECT_EQ(saturation, 0.5f);
}

TEST_F(HandlerFixture, ProfileIdsAboveAByteNeverMatch)
{
    // 257 would read as 1 if cut to a byte, yet profile 1 must still not be found.
    dataset.ratios[{2, 1}].profiles[0].id = 257;
    EXPECT_THAT(signalOf([&] { handler.setProfile(1, 2, 1); }).getMessage(), HasSubstr("The given Profile ID 1 "));
}

TEST_F(HandlerFixture, ProfileListWalksRatiosInKeyOrderAndStopsAtFifteen)
{
    // One slot past the limit, so any write beyond 15 entries would show.
    QuorcoreProfileBasicInfo list[QuorcoreHandler::kMaxProfiles + 1];
    uint8_t count = 0;
    handler.getProfileList(list, count);
    // Ratio 2/1 lists profiles 1 and 7 before 3/1 lists profile 2.
    ASSERT_EQ(count, 3);
    const struct {
        uint32_t id;
        uint8_t full, low;
        const char* name;
    } expected[] = {{1, 2, 1, "fine"}, {7, 2, 1, "coarse"}, {2, 3, 1, "third"}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].ratioFull, expected[i].full);
        EXPECT_EQ(list[i].ratioLow, expected[i].low);
        EXPECT_EQ(list[i].name, expected[i].name);
    }

    // Grows 3/1 from 1 to 13 profiles, so 2 + 13 = 15 entries reach the limit exactly.
    dataset.ratios[{3, 1}].profiles.resize(13, TestSupport::makeQuorcoreProfile(9, "more"));
    handler.getProfileList(list, count);
    EXPECT_EQ(count, 15);

    dataset.ratios[{3, 1}].profiles.push_back(TestSupport::makeQuorcoreProfile(16, "sixteenth"));
    count = 0;
    list[15].name = "untouched";
    // A sixteenth profile must raise the error without writing list[15] or changing count.
    const CicSignal signal = signalOf([&] { handler.getProfileList(list, count); });
    EXPECT_EQ(signal.getCode(), 1);
    EXPECT_STREQ(signal.getMessage(), "More than QUORCORE_MAX_NUM_OF_PROFILES loaded!");
    EXPECT_EQ(list[15].name, "untouched");
    EXPECT_EQ(count, 0);

    // No ratios gives an empty list.
    dataset.ratios.clear();
    handler.getProfileList(list, count);
    EXPECT_EQ(count, 0);
}

TEST_F(HandlerFixture, DitheringNoiseVectorKeepsTheLowByteOfEachRoundedValue)
{
    handler.setProfile(1, 2, 1);
    static ColorPoint<int8_t> noise[QuorcoreHandler::kNoiseVectorSize];
    handler.getDitheringNoiseVector(noise);
    // Strength 4 at scale factor 2 doubles, saturation 0.5 mixes in half the green: entry v gives
    // red 3v, green 4v, blue 5v.
    const struct {
        size_t index;
        int red, green, blue;
    } cases[] = {{512, 0, 0, 0}, {513, 3, 4, 5}, {511, -3, -4, -5}, {552, 120, -96, -56}};
    for (const auto& c : cases) {
        EXPECT_EQ(noise[c.index].red, c.red) << c.index;
        EXPECT_EQ(noise[c.index].green, c.green) << c.index;
        EXPECT_EQ(noise[c.index].blue, c.blue) << c.index;
    }
}

TEST_F(HandlerFixture, InverseNoiseVectorClipsShiftsRoundsAndCancelsAtTheDatasetScale)
{
    dataset.noiseVectorBitShift = 33; // used modulo 32: one bit
    dataset.clippingPoint = 0x10064;  // the low 16 bits: 100
    // The output length follows the dataset's vector, 1023 here, not a fixed 1024.
    dataset.noiseVector.resize(1023);
    std::vector<ColorPoint<int16_t>> out;
    handler.getInverseDitheringNoiseVector(4.0f, 0.5f, out);
    ASSERT_EQ(out.size(), 1023u);
    const struct {
        size_t index;
        int red, green, blue;
    } cases[] = {
        {513, -4, -4, -6}, // 1.5, 2 and 2.5 round away from zero to 2, 2 and 3, then times -2
        {511, 4, 4, 6},
        {552, -100, -100, -100}, // 120, 160 and 200 clip to 100
    };
    for (const auto& c : cases) {
        EXPECT_EQ(out[c.index].red, c.red) << c.index;
        EXPECT_EQ(out[c.index].green, c.green) << c.index;
        EXPECT_EQ(out[c.index].blue, c.blue) << c.index;
    }

    // Saturation 0: red and blue follow green.
    handler.getInverseDitheringNoiseVector(4.0f, 0.0f, out);
    EXPECT_EQ(out[513].red, out[513].green);
    EXPECT_EQ(out[513].blue, out[513].green);
}

TEST_F(HandlerFixture, LineOffsetsAreCopies)
{
    // Prefilled with other lengths; both vectors are expected to be replaced, not appended to.
    std::vector<uint16_t> offsets{9}, lookup{9, 9, 9};
    handler.getDitheringLineOffsets(offsets, lookup);
    EXPECT_THAT(offsets, ElementsAre(5, 1, 4));
    EXPECT_THAT(lookup, ElementsAre(0, 2));
}

TEST_F(HandlerFixture, LogSparseLutDeltasFollowTheMode)
{
    static int32_t base[QuorcoreHandler::kSparseLutSize], delta[QuorcoreHandler::kSparseLutSize];
    handler.getLogSparseLut(true, SparseLutModeDifference, base, delta);
    // Here the encoding table rises by 3 per entry (base[2047] = 6141 = 3 × 2047). Each delta is
    // the next base minus this one, and the last delta is 0 because no next entry exists.
    EXPECT_EQ(base[10], 30);
    EXPECT_EQ(delta[10], 3);
    EXPECT_EQ(base[2047], 6141);
    EXPECT_EQ(delta[2047], 0);

    // Steps of -3 shift arithmetically to -2.
    handler.getLogSparseLut(false, SparseLutModeHalfDifference, base, delta);
    // The decoding table falls by 3 per entry, so each difference is −3.
    EXPECT_EQ(base[10], -30);
    EXPECT_EQ(delta[10], -2);
    EXPECT_EQ(delta[2046], -2);
    EXPECT_EQ(delta[2047], 0);

    // An unknown mode writes nothing.
    base[0] = 77;
    EXPECT_EQ(signalOf([&] { handler.getLogSparseLut(true, static_cast<SparseLutMode>(0), base, delta); }).getCode(),
              3);
    EXPECT_EQ(base[0], 77);
}

TEST(QuorcoreHfPrediction, DefaultKernelsAreTheSingleValuesOfTheDatasetDefaults)
{
    // Each default tap is expected to equal a float value widened to double, and the low pass taps
    // sum to 1 and the high pass taps to 0, within 1e-6.
    const QuorcoreHfPredictionRecord d = defaultQuorcoreHfPrediction();
    EXPECT_EQ(d.hyperplaneTightness, 0.011578422971069813);
    const struct {
        const char* name;
        const std::vector<double>& taps;
        std::vector<float> singles;
        double sum;
    } kernels[] = {
        {"green low pass", d.greenLowPass, {0.187928781f, -0.116838925f, 0.737011015f, 0.16036652f, 0.0315326005f}, 1},
        {"green high pass",
         d.greenHighPass,
         {0.000729389489f, -0.0104233697f, 0.0384343415f, -0.0413672999f, 0.0126269385f},
         0},
        {"red low pass", d.redLowPass, {0.190001011f, -0.106124602f, 0.725471139f, 0.170116752f, 0.0205356982f}, 1},
        {"red high pass",
         d.redHighPass,
         {0.000689007342f, -0.00963953882f, 0.031247437f, -0.0333822519f, 0.0110853091f},
         0},
        {"blue low pass", d.blueLowPass, {0.184487313f, -0.0724731609f, 0.723855436f, 0.15686889f, 0.00726152491f}, 1},
        {"blue high pass",
         d.blueHighPass,
         {0.00114753842f, -0.0100406334f, 0.031203419f, -0.0346838683f, 0.0123735368f},
         0},
    };
    for (const auto& k : kernels) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(k.taps.size(), 5u);
        double sum = 0;
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(k.taps[i], static_cast<double>(k.singles[i])) << i;
            sum += k.taps[i];
        }
        EXPECT_NEAR(sum, k.sum, 1e-6);
    }
    // Exact double values of two taps, as a check on the conversion from the float singles.
    EXPECT_EQ(d.greenLowPass[0], 0.18792878091335297);
    EXPECT_EQ(d.blueHighPass[4], 0.012373536825180054);
}

TEST_F(HandlerFixture, HfPredictionOfAnyRatioWithGreenStandingInForMissingColours)
{
    // Ratio 3/1 gets the defaults, showing that HF prediction is served for ratios other than 2/1.
    dataset.ratios[{3, 1}].hfPrediction = defaultQuorcoreHfPrediction();
    QuorcoreHfPrediction<float> out;
    handler.getReconstructionHfPrediction(3, 1, out);
    EXPECT_EQ(out.hyperplaneTightness, 0.011578422971069813f);
    EXPECT_EQ(out.redLowPass[2], 0.725471139f);
    EXPECT_EQ(out.blueHighPass[4], 0.0123735368f);

    QuorcoreHfPredictionRecord& greenOnly = dataset.ratios[{2, 1}].hfPrediction;
    greenOnly.greenLowPass = {0.25, 0.5, 0.25};
    greenOnly.greenHighPass = {-1, 1};
    // Red and blue outputs are expected to repeat the green taps just set, both for low pass and
    // for high pass.
    handler.getReconstructionHfPrediction(2, 1, out);
    EXPECT_THAT(out.redLowPass, ElementsAre(0.25f, 0.5f, 0.25f));
    EXPECT_THAT(out.blueLowPass, ElementsAre(0.25f, 0.5f, 0.25f));
    EXPECT_THAT(out.redHighPass, ElementsAre(-1.0f, 1.0f));
    EXPECT_THAT(out.blueHighPass, ElementsAre(-1.0f, 1.0f));
}

} // namespace
} // namespace camera_image_core
