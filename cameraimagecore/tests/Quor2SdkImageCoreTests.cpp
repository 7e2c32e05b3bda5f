/*
 * Checks Quor2SDKImageCore through its public calls, with camera type 2 in every case. It covers
 * which pipeline types build a core and how many parameters and nodes each registers, and it
 * checks parameter ranges and refused values. It also checks the link between white-balance gains
 * and temperature/tint, node getters and their unknown ids, LUT resampling and grey extraction,
 * the video parameter block, design data and metadata atoms, look reset and target switching. Each
 * test builds its own core, so no state passes between tests; a CapturedCicLog made before a call
 * gathers the log lines that call writes.
 */
#include "CapturedCicLog.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"
#include "quor2Sdk/cicQuor2SDKImageCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace camera_image_core;

namespace {

// Camera type shared by every core below; only the second constructor argument varies between the
// pipeline cases.
constexpr int kCameraType = 2;

TEST(Quor2SdkImageCore, PipelineTypesShapeTheRegistries)
{
    // The three group counts, 29 + 8 + 5, add up to the full 42 parameters of this pipeline type.
    Quor2SDKImageCore full(kCameraType, 2);
    ASSERT_TRUE(full.isInitialized());
    EXPECT_EQ(full.getNumberOfParameters(), 42U);
    EXPECT_EQ(full.countParametersInGroup(false, 1), 29);
    EXPECT_EQ(full.countParametersInGroup(false, 2), 8);
    EXPECT_EQ(full.countParametersInGroup(false, 0), 5);
    EXPECT_EQ(full.getNumberOfNodes(), 8U);
    EXPECT_EQ(full.getNumberOfAuxiliaryNodes(), 5U);

    // Type 3 registers five fewer parameters, 2001 is not among them, and node 6 looked up with
    // 272 reports parent 0.
    Quor2SDKImageCore reduced(kCameraType, 3);
    ASSERT_TRUE(reduced.isInitialized());
    EXPECT_EQ(reduced.getNumberOfParameters(), 37U);
    double value = 0.0;
    EXPECT_EQ(reduced.getParam(2001, value), ErrorCodeUnknownId);
    EXPECT_EQ(reduced.getNode(6, 272)->parentId, 0);

    // The log is captured before the type-1 core is built, so its single failure line is seen; a
    // refused core also reports no parameters at all.
    TestSupport::CapturedCicLog log;
    Quor2SDKImageCore refused(kCameraType, 1);
    EXPECT_FALSE(refused.isInitialized());
    EXPECT_EQ(refused.getNumberOfParameters(), 0U);
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("initialization of Quor2SDKImageCore failed"), std::string::npos);
}

TEST(Quor2SdkImageCore, ParameterRangesAndScalerPhaseNumber)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // Expected inclusive ranges per id, compared with exact equality.
    const struct {
        int id;
        double min;
        double max;
    } ranges[] = {{1001, 160, 3200}, {2001, 2000, 11000}, {2003, -16, 16}};
    for (const auto& r : ranges) {
        double min = 0.0;
        double max = 0.0;
        ASSERT_EQ(core.getParamRange(r.id, min, max), ErrorCodeSuccess);
        EXPECT_EQ(min, r.min);
        EXPECT_EQ(max, r.max);
    }
    // The scaler phase number 7011 is refused at 16 and accepted at 32.
    EXPECT_EQ(core.setParam(7011, 16), ErrorCodeIllegalValue);
    EXPECT_EQ(core.setParam(7011, 32), ErrorCodeSuccess);
}

TEST(Quor2SdkImageCore, GainsLeadToRoundedTemperatureAndTint)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // Setting gain 2004 makes the core derive 2001 and 2003 from it; the derived temperature lands
    // on a multiple of 10 and the tint on a whole number of steps.
    ASSERT_EQ(core.setParam(2004, 1.5), ErrorCodeSuccess);
    double cct = 0.0;
    double tint = 0.0;
    ASSERT_EQ(core.getParam(2001, cct), ErrorCodeSuccess);
    ASSERT_EQ(core.getParam(2003, tint), ErrorCodeSuccess);
    EXPECT_EQ(std::fmod(cct, 10.0), 0.0);
    // The step is the float 0.1 widened to double, so for example a tint of three steps reads
    // 0.30000000447 and tint/step is within 1e-9 of 3.
    const double step = 0.10000000149011612;
    EXPECT_NEAR(tint / step, std::round(tint / step), 1e-9);
}

TEST(Quor2SdkImageCore, TemperatureLeadsToGains)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // Reverse direction: after 2001 is set to 5600, 2004 equals the red gain
    // computeWhiteBalanceGains gives for 5600 with tint 0, and 2002 reads back 5600.
    ASSERT_EQ(core.setParam(2001, 5600), ErrorCodeSuccess);
    double red = 0.0;
    double blue = 0.0;
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 5600, 0), ErrorCodeSuccess);
    double value = 0.0;
    core.getParam(2004, value);
    EXPECT_DOUBLE_EQ(value, red);
    core.getParam(2002, value);
    EXPECT_EQ(value, 5600);
}

TEST(Quor2SdkImageCore, NodeGettersAndUnknownIds)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // Sentinels of 9 show which slots node 2 overwrites: slot 1 becomes 1.0 and slots 3 to 5
    // become 0.0.
    double gainOffset[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(core.getRgbGainOffset(2, gainOffset), ErrorCodeSuccess);
    EXPECT_EQ(gainOffset[1], 1.0);
    EXPECT_EQ(gainOffset[3], 0.0);
    EXPECT_EQ(gainOffset[4], 0.0);
    EXPECT_EQ(gainOffset[5], 0.0);

    // Two samples of 7012 span its reported range [0, 1] and rise from first to second; id 4 is
    // not a float LUT.
    float out[2] = {};
    float lo = -1.0F;
    float hi = -1.0F;
    ASSERT_EQ(core.getLutFloat(7012, 2, out, lo, hi), ErrorCodeSuccess);
    EXPECT_EQ(lo, 0.0F);
    EXPECT_EQ(hi, 1.0F);
    EXPECT_LT(out[0], out[1]);
    EXPECT_EQ(core.getLutFloat(4, 2, out, lo, hi), ErrorCodeUnknownId);

    // Only scaler node 6 exists; its filter pointer is checked just for being set.
    const FilterT<double>* filters = nullptr;
    EXPECT_EQ(core.getScalerNode(8, filters), ErrorCodeUnknownId);
    EXPECT_EQ(core.getScalerNode(6, filters), ErrorCodeSuccess);
    EXPECT_NE(filters, nullptr);
    EXPECT_EQ(core.getSensorId(), 2U);

    // A 17-point cube of three planes; node 10 can be read here, node 12 cannot.
    std::vector<uint16_t> cube(3 * 17 * 17 * 17);
    EXPECT_EQ(core.get3dLut(12, 17, cube.data(), LutOrderPlanar, 65535, false), ErrorCodeUnknownId);
    EXPECT_EQ(core.get3dLut(10, 17, cube.data(), LutOrderPlanar, 65535, false), ErrorCodeSuccess);
}

TEST(Quor2SdkImageCore, SmallLutTakesEverySecondGridPoint)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // 33³ and 17³ grid points; each source entry holds i·7 cut to 16 bits, so neighbouring entries
    // differ.
    constexpr size_t kLarge = 35937;
    constexpr size_t kSmall = 4913;
    for (const LutOrder order : {LutOrderPlanar, LutOrderInterleaved}) {
        std::vector<uint16_t> lut33(3 * kLarge);
        for (size_t i = 0; i < lut33.size(); ++i) {
            lut33[i] = static_cast<uint16_t>(i * 7);
        }
        std::vector<uint16_t> lut17(3 * kSmall);
        // A 17 source is refused; only a 33 source is reduced to 17.
        EXPECT_EQ(core.getSmall3dLut(17, lut33.data(), order, lut17.data()), ErrorCodeIllegalValue);
        ASSERT_EQ(core.getSmall3dLut(33, lut33.data(), order, lut17.data()), ErrorCodeSuccess);
        // Reads channel c of grid entry index: planar keeps one block of entries per channel,
        // interleaved keeps RGB triples.
        const auto at = [&](const std::vector<uint16_t>& lut, size_t entries, size_t index, size_t c) {
            return order == LutOrderPlanar ? lut[c * entries + index] : lut[3 * index + c];
        };
        // Small point (1,1,1) must equal large point (2,2,2): 18·17+1 = 307 against 68·33+2 =
        // 2246; the first and last corners must match too.
        const size_t large111 = (2 * 33 + 2) * 33 + 2;
        const size_t small111 = (17 + 1) * 17 + 1;
        for (size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(at(lut17, kSmall, small111, c), at(lut33, kLarge, large111, c));
            EXPECT_EQ(at(lut17, kSmall, kSmall - 1, c), at(lut33, kLarge, kLarge - 1, c));
            EXPECT_EQ(at(lut17, kSmall, 0, c), at(lut33, kLarge, 0, c));
        }
    }
}

TEST(Quor2SdkImageCore, GrayScaleTransformWithOneAndTwoSamples)
{
    Quor2SDKImageCore core(kCameraType, 2);
    constexpr int kMesh = 3;
    std::vector<uint16_t> lut(3 * 27, 0);
    // Black corner 1000 in every channel, white corner (60000, 50000, 40000), interleaved.
    std::fill_n(lut.begin(), 3, 1000);
    lut[3 * 26] = 60000;
    lut[3 * 26 + 1] = 50000;
    lut[3 * 26 + 2] = 40000;
    uint16_t out[2] = {};
    // Two samples take the black and white corners of the mesh-3 cube, weight R, G, B by 0.2126,
    // 0.7152, 0.0722 and rescale from 65535 to 1000 with rounding: black 1000/65535·1000 = 15.26 →
    // 15, white 51404/65535·1000 = 784.4 → 784.
    ASSERT_EQ(core.getGrayScaleTransform(kMesh, lut.data(), LutOrderInterleaved, 65535, 2, out, 1000),
              ErrorCodeSuccess);
    const double white = (60000 * 0.2126 + 50000 * 0.7152 + 40000 * 0.0722) / 65535;
    EXPECT_EQ(out[0], static_cast<uint16_t>(1000.0 / 65535 * 1000 + 0.5));
    EXPECT_EQ(out[1], static_cast<uint16_t>(white * 1000 + 0.5));
    // A single sample yields the black value, the same as the first of two.
    uint16_t single = 0;
    ASSERT_EQ(core.getGrayScaleTransform(kMesh, lut.data(), LutOrderInterleaved, 65535, 1, &single, 1000),
              ErrorCodeSuccess);
    EXPECT_EQ(single, out[0]);
}

TEST(Quor2SdkImageCore, VideoParameterBlock)
{
    Quor2SDKImageCore core(kCameraType, 2);
    QuorRawMeta::VideoParameters block;
    ASSERT_EQ(core.getVideoParameters(&block), ErrorCodeSuccess);
    EXPECT_EQ(block.size, 84U);
    // Only the first 19 values of the block are compared with the defaults.
    const float expected[] = {0.5F, 0.5F, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(block.values[i], expected[i]) << i;
    }

    // Version 2 is refused before anything is written, so 4002 keeps its default 0.5 although
    // values[0] changed.
    QuorRawMeta::VideoParameters changed = block;
    changed.version = 2;
    changed.values[0] = 0.25F;
    EXPECT_EQ(core.setVideoParameters(&changed), ErrorCodeUnknownMetadataVersion);
    double value = 0.0;
    core.getParam(4002, value);
    EXPECT_EQ(value, 0.5);

    // Version 1 writes values in order and stops at the first out-of-range one without undoing
    // earlier writes: 4002 and 5051 change, 5040 is refused at 3.0, and 5061 keeps 1.0.
    changed.version = 1;
    changed.values[1] = 0.75F; // 4001
    changed.values[2] = 1.5F;  // 5051
    changed.values[3] = 3.0F;  // 5040, outside [0, 2]
    changed.values[4] = 0.5F;  // 5061, not reached
    EXPECT_EQ(core.setVideoParameters(&changed), ErrorCodeIllegalValue);
    core.getParam(4002, value);
    EXPECT_EQ(value, 0.25);
    core.getParam(5051, value);
    EXPECT_EQ(value, 1.5);
    core.getParam(5061, value);
    EXPECT_EQ(value, 1.0);
}

TEST(Quor2SdkImageCore, DesignDataLimitAndAtomKeys)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // 65472 bytes are the most design data accepted; one byte more is refused.
    std::vector<uint8_t> data(65473, 0x5A);
    EXPECT_EQ(core.setUserLutDesignData(data.data(), 65472), ErrorCodeSuccess);
    EXPECT_EQ(core.getLutDesignDataLength(), 65472U);
    // Changing the caller's buffer after the call leaves the stored data as it was.
    data[0] = 0x11;
    EXPECT_EQ(core.getLutDesignData()[0], 0x5A); // the look file keeps its own copy
    EXPECT_EQ(core.setUserLutDesignData(data.data(), 65473), ErrorCodeIllegalValue);

    // With the default target the master video LUT atom has size 0 and cannot be read, whatever
    // the buffer size.
    unsigned size = 99;
    EXPECT_EQ(core.getMetaDataSize(kVideoLutMasterAtomKey, size), ErrorCodeSuccess);
    EXPECT_EQ(size, 0U);
    std::vector<uint8_t> atom(1 << 20);
    EXPECT_EQ(core.getMetaData(kVideoLutMasterAtomKey, atom.data()), ErrorCodeIllegalValue);

    // Both look-parameter atom flavours report the same size.
    unsigned v2 = 0;
    unsigned withTarget = 0;
    ASSERT_EQ(core.getMetaDataSize(kLookParamV2AtomKey, v2), ErrorCodeSuccess);
    ASSERT_EQ(core.getMetaDataSize(kLookParamWithTargetAtomKey, withTarget), ErrorCodeSuccess);
    EXPECT_EQ(v2, withTarget);

    // Keys are matched exactly: an upper-cased key and an unregistered string are both refused,
    // each logging an unknown-key line.
    std::string upper = kLookParamAtomKey;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const char* key : {upper.c_str(), ".camera.look.video_param"}) {
        TestSupport::CapturedCicLog log;
        EXPECT_EQ(core.getMetaDataSize(key, size), ErrorCodeUnknownAtomKey) << key;
        ASSERT_FALSE(log.lines().empty());
        EXPECT_NE(log.lines()[0].find("Unknown meta data atom key"), std::string::npos);
    }
    // A look-parameter atom read from the core is taken back by setMetaData with its reported
    // size.
    ASSERT_EQ(core.getMetaDataSize(kLookParamAtomKey, size), ErrorCodeSuccess);
    ASSERT_EQ(core.getMetaData(kLookParamAtomKey, atom.data()), ErrorCodeSuccess);
    EXPECT_EQ(core.setMetaData(kLookParamAtomKey, atom.data(), size), ErrorCodeSuccess);
}

TEST(Quor2SdkImageCore, ResetLookRestoresDefaultsAndRemovesUserLut)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // 5040 is moved off its default 1.0 so resetLook has something to restore; the constant
    // 2-point user LUT samples to 30000 at mesh 3.
    ASSERT_EQ(core.setParam(5040, 1.5), ErrorCodeSuccess);
    std::vector<uint16_t> table(3 * 8, 30000);
    ASSERT_EQ(core.setUser3dLut(10, 2, table.data(), LutOrderInterleaved, 65535), ErrorCodeSuccess);
    // Clearing the caller's table must not change what get3dLut returns.
    table.assign(table.size(), 0); // the core keeps its own copy
    std::vector<uint16_t> cube(3 * 27);
    ASSERT_EQ(core.get3dLut(10, 3, cube.data(), LutOrderInterleaved, 65535, false), ErrorCodeSuccess);
    EXPECT_EQ(cube[0], 30000);
    // resetLook must raise node 10's change count, drop the user LUT and put 5040 back to 1.0.
    const int before = core.getNodeChangeCount(10);
    ASSERT_EQ(core.resetLook(), ErrorCodeSuccess);
    EXPECT_GT(core.getNodeChangeCount(10), before);
    EXPECT_FALSE(core.hasUser3dLut());
    double value = 0.0;
    core.getParam(5040, value);
    EXPECT_EQ(value, 1.0);

    // A look file from a different core is refused with a CicSignal.
    Quor2SDKImageCore other(kCameraType, 2);
    EXPECT_THROW(core.applyLookFileTargetColorSpace(other.getLookFile()), CicSignal);
}

} // namespace

namespace {

TEST(Quor2SdkImageCore, TargetColorSpaceDecidesTheLutAtoms)
{
    Quor2SDKImageCore core(kCameraType, 2);
    // Setting the target already in use leaves node 10's change count alone; a different target
    // raises it and gives both video LUT atoms a nonzero size, so the master atom becomes
    // readable.
    const int marks = core.getNodeChangeCount(10);
    core.setTargetColorSpace(core.getColorSpace(0));
    EXPECT_EQ(core.getNodeChangeCount(10), marks); // the current target changes nothing

    core.setTargetColorSpace(core.getColorSpace(1));
    EXPECT_GT(core.getNodeChangeCount(10), marks);
    unsigned plain = 0;
    unsigned master = 0;
    ASSERT_EQ(core.getMetaDataSize(kVideoLutAtomKey, plain), ErrorCodeSuccess);
    ASSERT_EQ(core.getMetaDataSize(kVideoLutMasterAtomKey, master), ErrorCodeSuccess);
    EXPECT_GT(plain, 0U);
    EXPECT_GT(master, 0U);
    std::vector<uint8_t> atom(master);
    EXPECT_EQ(core.getMetaData(kVideoLutMasterAtomKey, atom.data()), ErrorCodeSuccess);
}

} // namespace
