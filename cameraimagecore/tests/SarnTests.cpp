/*
 * Checks the SARN noise-reduction parameter classes. For Sarn2 it covers presets 1 to 5 with their
 * fixed-point and rounded getters, the neighbour and centre weight tables, the defaults before
 * anything is set, and values that cannot round into 32 bits. It then covers Sarn1 defaults and
 * applyPreset, and the SarnBase access to dataset tables. Getters return 0 on success, 5 for a
 * caller buffer that is too small, 6 for a missing or short dataset table, and 999 for an
 * unroundable value. Invalid preset strengths throw CicSignal with code 3.
 */
#include "CapturedCicLog.h"

#include "error/cicExceptions.h"
#include "noiseReduction/cicSarn1.h"
#include "noiseReduction/cicSarn2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;

// Returns the CicSignal code, or 0 if nothing was thrown, and stores the message. construct
// chooses between passing the strength to the constructor and setting it on a strength-1 object,
// because the two paths accept different ranges.
int signalCodeOf(unsigned strength, bool construct, std::string& message)
{
    try {
        if (construct) {
            Sarn2 sarn(strength, nullptr);
        } else {
            Sarn2 sarn(1, nullptr);
            sarn.setPresetStrength(strength);
        }
    } catch (const CicSignal& signal) {
        message = signal.getMessage();
        return signal.getCode();
    }
    return 0;
}

TEST(Sarn2, PresetThreeInFixedPointAndRounded)
{
    const Sarn2 sarn(3, nullptr);
    int32_t value = 0;
    EXPECT_EQ(sarn.getKGainRedFixed(value), 0);
    EXPECT_EQ(value, 256);
    EXPECT_EQ(sarn.getGhostLuminance(&value), 0);
    EXPECT_EQ(value, 14); // round(13.75)
    EXPECT_EQ(sarn.getGhostGreen(&value), 0);
    EXPECT_EQ(value, 7); // round(7.15)
    EXPECT_EQ(sarn.getGhostRedBlue(&value), 0);
    EXPECT_EQ(value, 5); // round(4.95)
    // Sarn2 uses 14 weight bits, which is the 2^14 = 16384 scale of the weight tables below.
    sarn.getWeightBits(value);
    EXPECT_EQ(value, 14);
    sarn.getPresetStrength(value);
    EXPECT_EQ(value, 3);
    double weight = 0;
    sarn.getWeightLastValue(weight);
    EXPECT_EQ(weight, 0.625);
    sarn.getKMinColorGhostDelta(weight);
    EXPECT_EQ(weight, 1.0);
    EXPECT_TRUE(sarn.isActive());
}

// w[1] = round(0.03 * 16384) = round(491.52) = 492. Centre weight i is 2^14 - i * w[i], so c[1] =
// 15892, while entry 0 has weight 0 and centre 16383.
TEST(Sarn2, NeighbourAndCentreWeights)
{
    Sarn2 sarn(2, nullptr); // spatial neighbour weight 0.03
    std::vector<int32_t> w(13, -1), c(13, -1);
    EXPECT_EQ(sarn.getNeighborWeights(w.data()), 0);
    EXPECT_EQ(sarn.getWeightCenterPixel(c.data()), 0);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 492);
    EXPECT_EQ(c[0], 16383);
    EXPECT_EQ(c[1], 15892);
    EXPECT_EQ(w[12], 370);   // round(491.52 / 1.33)
    EXPECT_EQ(c[12], 11944); // 2^14 - 12 * 370

    // With a spatial weight of 0 every neighbour weight is 0 and every centre weight from index 1
    // on is the full 16384, while entry 0 keeps 16383.
    sarn.setWeightSpatialNeighbors(0.0);
    sarn.getNeighborWeights(w.data());
    sarn.getWeightCenterPixel(c.data());
    EXPECT_THAT(w, Each(0));
    EXPECT_EQ(c[0], 16383);
    EXPECT_THAT(std::vector<int32_t>(c.begin() + 1, c.end()), Each(16384));
}

TEST(Sarn2, PresetStrengthLimits)
{
    const struct {
        unsigned strength;
        bool construct;
        int code;
        const char* message;
    } cases[] = {
        {0, true, 3, "Invalid SARN2 preset strength! Only 1-5 supported"},
        {6, true, 3, "Invalid SARN2 preset strength! Only 1-5 supported"},
        {6, false, 3, "Invalid SARN2 preset strength! Only 0 and 1-5 supported"},
        {5, true, 0, ""},
        {0, false, 0, ""},
    };
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(signalCodeOf(c.strength, c.construct, message), c.code) << c.strength << c.construct;
        EXPECT_EQ(message, c.message);
    }

    // Strength 0 through the setter keeps both the hand-set gain of 1.999 and preset 4's spatial
    // weight of 0.09. The fixed gain gives 255 here, against 256 at preset 3.
    Sarn2 sarn(4, nullptr);
    sarn.setKGainRed(1.999);
    sarn.setPresetStrength(0); // keeps every value
    int32_t fixed = 0;
    sarn.getKGainRedFixed(fixed);
    EXPECT_EQ(fixed, 255); // truncated
    double value = 0;
    sarn.getWeightSpatialNeighbors(value);
    EXPECT_EQ(value, 0.09);
}

TEST(Sarn2, DefaultsUntilSetAndActivity)
{
    // Without a preset, unset doubles read -1.0 and the object is inactive until enabled. Setting
    // all three gains to zero makes it inactive again, even though it is still enabled.
    Sarn2 sarn(nullptr);
    double value = 0;
    sarn.getKGainGreen(value);
    EXPECT_EQ(value, -1.0);
    sarn.getGhostPercentageColorRedBlue(value);
    EXPECT_EQ(value, -1.0);
    int32_t size = 0;
    sarn.getWeightTableSize(size);
    EXPECT_EQ(size, 13);
    EXPECT_FALSE(sarn.isActive());

    sarn.setEnabled(true);
    EXPECT_TRUE(sarn.isActive());
    sarn.setKGainRed(0);
    sarn.setKGainGreen(0);
    sarn.setKGainBlue(0);
    EXPECT_FALSE(sarn.isActive());
}

TEST(Sarn2, RoundedGettersLogAndGive999ForValuesBeyond32Bits)
{
    Sarn2 sarn(1, nullptr);
    // NaN and 1e300 cannot round into int32_t, so both getters return 999, leave the output at 42,
    // and each log one line naming the getter.
    sarn.setGhostPercentageLuminance(NAN);
    sarn.setGhostPercentageColorGreen(1e300);
    TestSupport::CapturedCicLog log;
    int32_t value = 42;
    EXPECT_EQ(sarn.getGhostLuminance(&value), 999);
    EXPECT_EQ(sarn.getGhostGreen(&value), 999);
    EXPECT_EQ(value, 42);
    EXPECT_THAT(log.lines(), ElementsAre(EndsWith(": getGhostLuminance in SarnBase of TolmImageCore failed"),
                                         EndsWith(": getGhostGreen in SarnBase of TolmImageCore failed")));
}

// Sarn1 has 7 weight bits and usable defaults without a preset. applyPreset brings the blue gain
// back to 2.0 and ghost green back to 6 after both were changed, and a copy keeps those values.
TEST(Sarn1, DefaultsAndRoundedGhosts)
{
    Sarn1 sarn(nullptr);
    int32_t value = 0;
    sarn.getWeightBits(value);
    EXPECT_EQ(value, 7);
    sarn.getKGainBlueFixed(value);
    EXPECT_EQ(value, 256);
    sarn.getGhostLuminance(&value);
    EXPECT_EQ(value, 12); // round(11.52)
    sarn.getGhostGreen(&value);
    EXPECT_EQ(value, 6); // round(5.76)

    sarn.setKGainBlue(0.5);
    sarn.setGhostPercentageColorGreen(0.9);
    sarn.applyPreset();
    double gain = 0;
    sarn.getKGainBlue(gain);
    EXPECT_EQ(gain, 2.0);
    const Sarn1 copy = sarn;
    copy.getGhostGreen(&value);
    EXPECT_EQ(value, 6);
}

TEST(SarnBase, DatasetTables)
{
    SarnDatasetRecord dataset;
    dataset.fullNoiseLut = {0.5, 1.5, 2.5};
    // sparseLut holds its stated size and then the base and delta arrays. Each row of
    // oldWeightSelectedTable pairs a weight value with a selection.
    dataset.sparseLut = {3, {10, 20, 30}, {1, 2, 3}};
    dataset.oldWeightSelectedTable = {4, 2, {{0.5, 0}, {0.55, 3}, {0.75, 2}, {0.0, 3}}};
    Sarn2 sarn(1, &dataset);

    std::vector<double> noise(3);
    EXPECT_EQ(sarn.getFullNoiseLut(noise.data()), 0);
    EXPECT_THAT(noise, ElementsAre(0.5, 1.5, 2.5));

    std::vector<int32_t> base(3), delta(3);
    uint32_t size = 0;
    EXPECT_EQ(sarn.getSparseLut(base.data(), delta.data(), &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_THAT(base, ElementsAre(10, 20, 30));
    EXPECT_THAT(delta, ElementsAre(1, 2, 3));
    int32_t count = 0;
    EXPECT_EQ(sarn.getSparseLutSize(&count), 0);
    EXPECT_EQ(count, 3);

    int32_t selected = -1;
    // 0.55 equals the weight in one row and yields that row's selection, 3.
    sarn.setWeightLastValue(0.55);
    EXPECT_EQ(sarn.getOldWeightSelected(&selected), 0);
    EXPECT_EQ(selected, 3);
    sarn.setWeightLastValue(0.6);
    EXPECT_EQ(sarn.getOldWeightSelected(&selected), 0);
    EXPECT_EQ(selected, 3); // no row: untouched

    // A sparse LUT holding fewer values than its size is refused, not read past.
    dataset.sparseLut.size = 4;
    // A stated size of 4 over three stored values gives 6, and so does an emptied full noise LUT.
    EXPECT_EQ(sarn.getSparseLutValues(base.data(), delta.data()), 6);
    dataset.fullNoiseLut.clear();
    EXPECT_EQ(sarn.getFullNoiseLut(noise.data()), 6);

    // Without a dataset, every table getter returns 6.
    const Sarn2 without(1, nullptr);
    EXPECT_EQ(without.getFullNoiseLut(noise.data()), 6);
    EXPECT_EQ(without.getSparseLut(base.data(), delta.data(), &size), 6);
    EXPECT_EQ(without.getSparseLutSize(&count), 6);
    EXPECT_EQ(without.getSparseLutValues(base.data(), delta.data()), 6);
    EXPECT_EQ(without.getOldWeightSelected(&selected), 6);
}

// The capacity overload copies when the table fits and leaves later slots unchanged. A table
// longer than the capacity returns 5 and leaves the buffer untouched. A missing or empty table
// still returns 6.
TEST(SarnBase, FullNoiseLutIntoABufferOfGivenCapacity)
{
    SarnDatasetRecord dataset;
    dataset.fullNoiseLut = {0.5, 1.5, 2.5};
    const Sarn2 sarn(1, &dataset);

    std::vector<double> noise(4, -1.0);
    EXPECT_EQ(sarn.getFullNoiseLut(noise.data(), 4), 0);
    EXPECT_THAT(noise, ElementsAre(0.5, 1.5, 2.5, -1.0));
    EXPECT_EQ(sarn.getFullNoiseLut(noise.data(), 3), 0);

    // A table longer than the buffer is refused, not copied past its end.
    std::vector<double> small(2, -1.0);
    EXPECT_EQ(sarn.getFullNoiseLut(small.data(), 2), 5);
    EXPECT_THAT(small, ElementsAre(-1.0, -1.0));

    dataset.fullNoiseLut.clear();
    EXPECT_EQ(sarn.getFullNoiseLut(noise.data(), 4), 6);
    EXPECT_EQ(Sarn2(1, nullptr).getFullNoiseLut(noise.data(), 4), 6);
}

} // namespace
} // namespace camera_image_core
