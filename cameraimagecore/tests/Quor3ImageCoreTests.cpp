/*
 * Exercises a third-generation image core through a test core and a captured log. The tests cover
 * accessors and colour-space lookups, size, scale and node checks for 1D, RGB and 3D LUT
 * read-outs, and what integer read-outs record on their node. They also cover the operations
 * refused while the colour LUTs are uninitialized, gain rounding and saturation, white balance
 * between temperature/tint and RGB gains, overrides, and exposure-index updates. Parameters are
 * set with store and read with value by numeric id. In these tests 2001 is the temperature, 2002 a
 * remembered valid temperature, 2003 the tint, and 2004 and 2005 the red and blue gains.
 */
#include "CapturedCicLog.h"
#include "Quor3TestCore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace camera_image_core;
using TestSupport::CapturedCicLog;
using TestSupport::Quor3TestCore;

// The full text every log line must contain when a colour-LUT operation is refused.
const char* const kNoColorLuts =
    "The use of this function is only allowed after initializing the mColorLuts via the initializeQuorColorLuts "
    "method!";

// Substring search over all captured log lines; it returns false for an empty log.
bool loggedContaining(const CapturedCicLog& log, const std::string& text)
{
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(Quor3ImageCore, ConstructionAndAccessors)
{
    Quor3TestCore core;
    ASSERT_TRUE(core.isInitialized());
    ASSERT_NE(core.getTelu4(), nullptr);
    EXPECT_EQ(core.getTelu4()->getExposureIndex(), telu4Params.nominalSpeed);
    EXPECT_EQ(core.getTelu4Params()->toeConstant, telu4Params.toeConstant);
    ASSERT_NE(core.getDumpFile(), nullptr);
    EXPECT_EQ(core.getDumpFile()->getOwner(), &core);
    EXPECT_EQ(core.getMulticamMode(), 0);
    core.setMulticamMode(2);
    EXPECT_EQ(core.getMulticamMode(), 2);
    EXPECT_FALSE(core.hasLog2LogLut());
    EXPECT_FALSE(core.hasCustomDrts());
    EXPECT_STREQ(Quor3ImageCore::getVersionString(), "1.0");

    EXPECT_NE(core.getColorSpace(ColorSpaceRec2100Pq), nullptr);
    // Indices 7 and 18 yield no colour space.
    EXPECT_EQ(core.getColorSpace(static_cast<ColorSpace>(7)), nullptr);
    EXPECT_EQ(core.getColorSpace(static_cast<ColorSpace>(18)), nullptr);
    EXPECT_EQ(core.getColorSpaceIndex(core.getColorSpace(ColorSpaceP3D65Gamma26)), ColorSpaceP3D65Gamma26);
    // Only spaces from the core's own table map back to an index. A space from a separate
    // ColorSpaces instance, or null, gives ColorSpaceNone.
    ColorSpaces foreign;
    EXPECT_EQ(core.getColorSpaceIndex(foreign.getColorSpace(3)), ColorSpaceNone);
    EXPECT_EQ(core.getColorSpaceIndex(nullptr), ColorSpaceNone);

    // The multicam colour correction calls back into the derived core.
    core.getMccController().reset();
    EXPECT_EQ(core.mccChanges, 1);
}

TEST(Quor3ImageCore, LutSizeAndScaleLimits)
{
    Quor3TestCore core;
    CapturedCicLog log;
    // Sized for the largest size tried, 262145 per channel, so even the refused cases have room.
    std::vector<double> doubles(3 * 262145);
    std::vector<uint16_t> words(3 * 65537);
    struct Case {
        int size;
        int doubleCode;
        int wordCode;
    };
    // Double LUTs accept 256 to 262144 entries, while 16-bit LUTs accept 256 to 65536. For
    // example, 65537 passes as doubles but is refused as words.
    const Case cases[] = {
        {255, ErrorCodeIllegalValue, ErrorCodeIllegalValue}, {256, ErrorCodeSuccess, ErrorCodeSuccess},
        {65536, ErrorCodeSuccess, ErrorCodeSuccess},         {65537, ErrorCodeSuccess, ErrorCodeIllegalValue},
        {262144, ErrorCodeSuccess, ErrorCodeIllegalValue},   {262145, ErrorCodeIllegalValue, ErrorCodeIllegalValue},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core.getLut(1, c.size, doubles.data()), c.doubleCode) << c.size;
        EXPECT_EQ(core.getRgbLut(5, c.size, doubles.data(), LutOrderPlanar), c.doubleCode) << c.size;
        EXPECT_EQ(core.getLut(1, c.size, words.data(), 65535, false), c.wordCode) << c.size;
        EXPECT_EQ(core.getRgbLut(5, c.size, words.data(), LutOrderInterleaved, 65535, false), c.wordCode) << c.size;
    }
    // 65536 cannot be held in a 16-bit sample, so this scale is refused as out of range.
    EXPECT_EQ(core.getLut(1, 256, words.data(), 65536, false), ErrorCodeValueOutOfRange);
    EXPECT_EQ(core.getRgbLut(5, 256, words.data(), LutOrderInterleaved, 65536, false), ErrorCodeValueOutOfRange);
    EXPECT_TRUE(loggedContaining(log, "illegal value for scaling factor"));
    // A node of another category fails in the lookup.
    EXPECT_EQ(core.getLut(5, 256, words.data(), 4095, false), ErrorCodeUnknownId);
}

TEST(Quor3ImageCore, DoubleLutSamplesOnlyTelu4Curves)
{
    Quor3TestCore core;
    // Filled with -7 so that any write would show.
    std::vector<double> out(1024, -7.0);
    ASSERT_EQ(core.getLut(4, 1024, out.data()), ErrorCodeSuccess);
    // Node 4 reports success but leaves the buffer untouched; only Telu4 curve nodes are sampled.
    EXPECT_EQ(out.front(), -7.0);
    EXPECT_EQ(out.back(), -7.0);

    ASSERT_EQ(core.getLut(1, 1024, out.data()), ErrorCodeSuccess);
    // The curve over the code range of black code 256 and white code 261247.
    std::vector<double> expected(1024);
    // 1024 samples of the code range from 256 to 261247 out of a maximum of 262143. This must
    // match the node 1 read-out exactly.
    core.getTelu4()->sampleCodeRange(256, 261247, 262143, 1024, expected.data());
    EXPECT_EQ(out, expected);
    EXPECT_LT(out.front(), out.back());
}

TEST(Quor3ImageCore, IntegerReadOutsRecordTheNodeUnlessNoUpdate)
{
    Quor3TestCore core;
    std::vector<uint16_t> words(3 * 33 * 33 * 33);
    auto& lut = dynamic_cast<PipelineNodeLut&>(*core.getNode(1, 0));
    // With the last argument true the read-out leaves the node's record alone.
    ASSERT_EQ(core.getLut(1, 512, words.data(), 4095, true), ErrorCodeSuccess);
    EXPECT_EQ(lut.used, 0);
    ASSERT_EQ(core.getLut(1, 512, words.data(), 4095, false), ErrorCodeSuccess);
    EXPECT_EQ(lut.used, 1);
    EXPECT_EQ(lut.lutSize, 512);
    EXPECT_EQ(lut.scale, 4095);

    auto& rgb = dynamic_cast<PipelineNodeRgbLut&>(*core.getNode(5, 0));
    ASSERT_EQ(core.getRgbLut(5, 1024, words.data(), LutOrderPlanar, 1023, false), ErrorCodeSuccess);
    EXPECT_EQ(rgb.used, 1);
    EXPECT_EQ(rgb.lutSize, 1024);
    EXPECT_EQ(rgb.lutOrder, LutOrderPlanar);
    EXPECT_EQ(rgb.scale, 1023);

    auto& cube = dynamic_cast<PipelineNode3DLut&>(*core.getNode(10, 0));
    LutMode mode = 0;
    // Both flags true: the mode is reported, but the node is not recorded and keeps its earlier
    // mesh of 33.
    ASSERT_EQ(core.get3dLut(10, 17, words.data(), mode, LutOrderPlanar, 4095, true, true), ErrorCodeSuccess);
    EXPECT_EQ(cube.used, 0);
    EXPECT_EQ(cube.meshPoints, 33);
    EXPECT_EQ(mode, core.modeToReport);
    ASSERT_EQ(core.get3dLut(10, 17, words.data(), mode, LutOrderPlanar, 4095, true, false), ErrorCodeSuccess);
    EXPECT_EQ(cube.used, 1);
    EXPECT_EQ(cube.meshPoints, 17);
    EXPECT_EQ(cube.lutOrder, LutOrderPlanar);
    EXPECT_EQ(cube.scale, 4095);
    // The first boolean of this overload lands in the node's flag and in its requested LUT mode.
    EXPECT_EQ(cube.flag, 1);
    EXPECT_EQ(cube.lutModeRequested, 1);
    // The overload without a mode argument records the flag and requested mode as 0.
    ASSERT_EQ(core.get3dLut(10, 9, words.data(), LutOrderInterleaved, 1023, false, false), ErrorCodeSuccess);
    EXPECT_EQ(cube.meshPoints, 9);
    EXPECT_EQ(cube.flag, 0);
    EXPECT_EQ(cube.lutModeRequested, 0);
    // The identity cube at its last grid point.
    EXPECT_EQ(words[3 * 9 * 9 * 9 - 1], 1023);
}

TEST(Quor3ImageCore, ThreeDLutNodeChecks)
{
    Quor3TestCore core;
    CapturedCicLog log;
    std::vector<double> doubles(3 * 65 * 65 * 65);
    std::vector<uint16_t> words(3 * 66 * 66 * 66);
    // Node 20 is accepted without a colour space (see below) but is unknown in the colour-space
    // form.
    EXPECT_EQ(core.get3dLut(20, 5, doubles.data(), LutOrderPlanar, ColorSpaceRec1886), ErrorCodeUnknownId);
    EXPECT_TRUE(loggedContaining(log, "Unknown 3dlut node"));
    EXPECT_EQ(core.get3dLut(99, 5, doubles.data(), LutOrderPlanar, ColorSpaceRec1886), ErrorCodeUnknownId);
    EXPECT_EQ(core.get3dLut(99, 5, doubles.data(), LutOrderPlanar), ErrorCodeUnknownId);
    EXPECT_EQ(core.get3dLut(41, 5, doubles.data(), LutOrderPlanar, ColorSpaceRec1886), ErrorCodeSuccess);
    EXPECT_EQ(core.get3dLut(20, 5, doubles.data(), LutOrderPlanar), ErrorCodeSuccess);

    // The target form checks mesh and scale and records nothing.
    auto& cube = dynamic_cast<PipelineNode3DLut&>(*core.getNode(10, 0));
    // Mesh sizes 3 to 65 are accepted; 2 and 66 lie just outside.
    for (const int mesh : {2, 66}) {
        EXPECT_EQ(core.get3dLut(10, mesh, words.data(), LutOrderPlanar, 4095, ColorSpaceRec1886), ErrorCodeIllegalValue)
            << mesh;
    }
    EXPECT_TRUE(loggedContaining(log, "illegal size for 3DLUT"));
    EXPECT_EQ(core.get3dLut(10, 3, words.data(), LutOrderPlanar, 65536, ColorSpaceRec1886), ErrorCodeValueOutOfRange);
    EXPECT_EQ(core.get3dLut(10, 65, words.data(), LutOrderPlanar, 65535, ColorSpaceRec1886), ErrorCodeSuccess);
    // None of the target-form calls above, including the successful one, marks the node as used.
    EXPECT_EQ(cube.used, 0);
}

TEST(Quor3ImageCore, OperationsNeedingColorLutsAnswer7)
{
    Quor3TestCore core;
    CapturedCicLog log;
    int scale = 0;
    int mesh = 0;
    LutOrder order = LutOrderPlanar;
    ColorSpace space = ColorSpaceRec1886;
    // The test core never initializes the colour LUTs, so each of these calls is refused. Every
    // log line must carry the kNoColorLuts text.
    EXPECT_EQ(core.get3dLutParam(20000, scale, mesh, order, space), ErrorCodeIllegalCall);
    std::vector<uint16_t> cube(3 * 27, 0);
    EXPECT_EQ(core.setCustomDrts(3, LutOrderPlanar, 65535, ColorSpaceRec1886, cube.data(), 3, LutOrderPlanar, 65535,
                                 ColorSpaceRec2100Pq, cube.data()),
              ErrorCodeIllegalCall);
    // Through the look-file interface too.
    std::vector<uint16_t> words(3 * 27);
    EXPECT_EQ(core.get3dLut(20000, 3, words.data(), LutOrderPlanar, 65535), ErrorCodeIllegalCall);
    ASSERT_FALSE(log.lines().empty());
    for (const std::string& line : log.lines()) {
        EXPECT_NE(line.find(kNoColorLuts), std::string::npos) << line;
    }
}

TEST(Quor3ImageCore, GainOffsetAndIntegerGains)
{
    Quor3TestCore core;
    CapturedCicLog log;
    double gainOffset[6] = {};
    ASSERT_EQ(core.getRgbGainOffset(11, gainOffset), ErrorCodeSuccess);
    for (int c = 0; c < 3; ++c) {
        // Node 11 returns the same gain and the same offset for all three channels, gains first
        // and offsets in the last three slots.
        EXPECT_EQ(gainOffset[c], 1.25);
        EXPECT_EQ(gainOffset[3 + c], -0.125);
    }
    EXPECT_EQ(core.getRgbGainOffset(12, gainOffset), ErrorCodeUnknownId);
    EXPECT_TRUE(loggedContaining(log, "Unknown RgbGainOffset node"));

    // Halves round away from zero.
    core.store(2004, 2.5);
    core.store(2005, 0.5);
    auto& node = dynamic_cast<PipelineNodeRgbGain&>(*core.getNode(2, 0));
    Int32RgbGain gain;
    // Red 2.5 × 5 = 12.5 becomes 13, green 1 × 5 = 5, and blue 0.5 × 5 = 2.5 becomes 3.
    ASSERT_EQ(core.getRgbGain(2, gain, 5, true), ErrorCodeSuccess);
    EXPECT_EQ(node.scale, 0);
    EXPECT_EQ(gain.red, 13);
    EXPECT_EQ(gain.green, 5);
    EXPECT_EQ(gain.blue, 3);
    // Recording the scale on the node does not mark it as used.
    ASSERT_EQ(core.getRgbGain(2, gain, 4096, false), ErrorCodeSuccess);
    EXPECT_EQ(node.scale, 4096);
    EXPECT_EQ(node.used, 0);
    EXPECT_EQ(gain.red, 10240);
    EXPECT_EQ(gain.blue, 2048);
    // Beyond the int32 range the gain saturates.
    core.store(2004, 10.0);
    // 10 × 2^30 is about 1.07e10, well above INT32_MAX, so the result is clamped rather than
    // wrapped.
    ASSERT_EQ(core.getRgbGain(2, gain, 1 << 30, true), ErrorCodeSuccess);
    EXPECT_EQ(gain.red, INT32_MAX);
    core.store(2004, 2.5);
    RgbGain doubles;
    ASSERT_EQ(core.getRgbGain(2, doubles), ErrorCodeSuccess);
    EXPECT_EQ(doubles.red, 2.5);
    EXPECT_EQ(core.getRgbGain(3, doubles), ErrorCodeUnknownId);
}

TEST(Quor3ImageCore, RgbGainsInsideTheValidRangeAreRecomputedFromTemperatureAndTint)
{
    Quor3TestCore core;
    double red = 0.0;
    double blue = 0.0;
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 5000.0, 3.0), ErrorCodeSuccess);
    core.store(2002, 0.0);
    // Slightly off gains land on the same whole temperature and tint.
    core.setRgbGains(red * 1.0001, blue);
    double cct = 0.0;
    double tint = 0.0;
    // The expected values are recomputed the same way setRgbGains does. The stored gains then come
    // from the resulting temperature and tint, not from the requested gains.
    ASSERT_EQ(core.computeCctAndTint(&cct, &tint, true, red * 1.0001, blue), ErrorCodeSuccess);
    EXPECT_EQ(core.value(2001), cct);
    EXPECT_EQ(core.value(2002), cct);
    EXPECT_EQ(core.value(2003), tint);
    double expectedRed = 0.0;
    double expectedBlue = 0.0;
    ASSERT_EQ(core.computeWhiteBalanceGains(&expectedRed, &expectedBlue, cct, tint), ErrorCodeSuccess);
    EXPECT_EQ(core.value(2004), expectedRed);
    EXPECT_EQ(core.value(2005), expectedBlue);
    EXPECT_NE(core.value(2004), red * 1.0001);
    EXPECT_NEAR(cct, 5000.0, 20.0);
    EXPECT_NEAR(tint, 3.0, 0.5);
}

TEST(Quor3ImageCore, RgbGainsOutsideTheValidRangeKeepTheGains)
{
    struct Case {
        double redGain;
        double blueGain;
        double temperature;
        double tint;
    };
    // Gains far off the daylight locus: the tint is beyond +-16, and the temperature falls back to
    // 2000 when red is above blue, else to 11000.
    const Case cases[] = {{5.0, 2.0, 2000.0, -16.0}, {0.5, 1.0, 11000.0, 16.0}};
    for (const Case& c : cases) {
        Quor3TestCore core;
        const double redGain = core.value(2004);
        const double blueGain = core.value(2005);
        double cct = 0.0;
        double tint = 0.0;
        ASSERT_EQ(core.computeCctAndTint(&cct, &tint, true, c.redGain, c.blueGain), ErrorCodeSuccess);
        // Guards the case's premise: the gains must really lie outside the valid tint range.
        ASSERT_GT(std::abs(tint), 16.0) << c.redGain;
        core.setRgbGains(c.redGain, c.blueGain);
        EXPECT_EQ(core.value(2001), c.temperature) << c.redGain;
        EXPECT_EQ(core.value(2002), 0.0);
        // The tint is stored clamped to -16 or +16 with the sign of the case, and 2002 is cleared
        // to zero.
        EXPECT_EQ(core.value(2003), c.tint);
        EXPECT_EQ(core.value(2004), redGain);
        EXPECT_EQ(core.value(2005), blueGain);
    }
}

TEST(Quor3ImageCore, WhiteBalanceFollowsTheNewerSide)
{
    Quor3TestCore core;
    double red = 0.0;
    double blue = 0.0;
    ASSERT_EQ(core.computeWhiteBalanceGains(&red, &blue, 4300.0, -2.0), ErrorCodeSuccess);

    core.store(2001, 4300.0);
    core.store(2003, -2.0);
    // In temperature-newer mode, updateWhiteBalance derives the gains from 2001 and 2003. It then
    // switches to agreement and remembers the temperature in 2002.
    core.setWhiteBalanceMode(WhiteBalanceModeTemperatureNewer);
    core.updateWhiteBalance();
    EXPECT_EQ(core.whiteBalanceMode(), WhiteBalanceModeInAgreement);
    EXPECT_EQ(core.value(2004), red);
    EXPECT_EQ(core.value(2005), blue);
    EXPECT_EQ(core.value(2002), 4300.0);

    // In agreement nothing moves.
    core.store(2001, 6000.0);
    core.updateWhiteBalance();
    EXPECT_EQ(core.value(2004), red);

    // A configuration change renders the last valid temperature again and tells the core.
    const int changes = core.whiteBalanceChanges;
    // The remembered 4300 in 2002 is written back into 2001, and the change hook runs once. With
    // 2002 cleared to zero, a second change leaves the count as it was.
    core.handleConfigurationChanged(1);
    EXPECT_EQ(core.value(2001), 4300.0);
    EXPECT_EQ(core.whiteBalanceChanges, changes + 1);
    core.store(2002, 0.0);
    core.handleConfigurationChanged(1);
    EXPECT_EQ(core.whiteBalanceChanges, changes + 1);
}

TEST(Quor3ImageCore, TemperatureAndTintOverrides)
{
    Quor3TestCore core;
    EXPECT_EQ(core.getColorTemperature(), 5600.0);
    EXPECT_EQ(core.getTint(), 0.0);
    core.setColorTemperatureOverride(4300.0);
    core.store(2001, 3200.0);
    // The override wins over the stored 3200. The tint has no override and follows 2003.
    EXPECT_EQ(core.getColorTemperature(), 4300.0);
    core.store(2003, 5.0);
    EXPECT_EQ(core.getTint(), 5.0);
}

TEST(Quor3ImageCore, ExposureIndexUpdatesTheCurveAndTheNormalization)
{
    Quor3TestCore core;
    core.setExposureIndex(1600.0);
    EXPECT_EQ(core.getTelu4()->getExposureIndex(), 1600.0);
    EXPECT_EQ(core.normalizationUpdates, 1);
    // Setting the same index again still triggers a normalization update.
    core.setExposureIndex(1600.0);
    EXPECT_EQ(core.normalizationUpdates, 2);
}

TEST(Quor3ImageCore, ColorSpaceInformationNeedsARealCamera)
{
    Quor3TestCore core;
    // ADD_FAILURE marks the test as failed if the call returns instead of signalling.
    try {
        core.getColorSpaceInformation(1);
        ADD_FAILURE() << "no signal";
    } catch (const CicSignal& signal) {
        EXPECT_EQ(signal.getCode(), ErrorCodeNotSupportedByObject);
        EXPECT_STREQ(signal.getMessage(), "Requested color space information is only available for a real camera");
    }
}

} // namespace
