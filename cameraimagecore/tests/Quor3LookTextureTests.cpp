/*
 * Exercises a third-generation image core's look and texture services through Quor3TestCore, whose
 * counters (lookResets, normalizationUpdates, mccChanges, activeIdUpdates) and stored activeIds
 * show which side effects each call caused. CapturedCicLog records the log lines written while it
 * is in scope, so each test opens one just before the calls whose logging it checks. The look
 * tests cover the per-LUT name and design-data fields, the look reset with and without an
 * installed colour-LUT set, and a save/load round trip between two cores. The texture tests cover
 * the save/load path built on savedTexture, filterbank id checks against a loaded filterbanks
 * dataset, the note and id fields, the ideal-noise parameter sets and the active filterbank ids.
 */
#include "CapturedCicLog.h"
#include "Quor3TestCore.h"

#include "lookAndTexture/cicQuorLookFile4BasicParser.h"
#include "lookAndTexture/cicQuorTextureFileHandler.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A colour-LUT set with no built-in display rendering, for the paths a core takes once one is
// installed.
class PlainQuor3ColorLuts : public camera_image_core::Quor3ColorLuts {
public:
    explicit PlainQuor3ColorLuts(camera_image_core::Quor3ImageCore* core)
        : Quor3ColorLuts(core, 1)
    {
    }
    // Adds nothing for any colour space or branch, so a core given this set has colour LUTs
    // installed but no display rendering appended by them.
    void appendDrt(const camera_image_core::DisplayColorSpaceBase* /*colorSpace*/, unsigned /*branch*/) override {}
};

} // namespace TestSupport

namespace {

using namespace camera_image_core;
using TestSupport::CapturedCicLog;
using TestSupport::Quor3TestCore;

// Reinterprets the literal in place; callers pass the length separately, so the terminating zero
// is never part of the field ("name" is 4 bytes).
const uint8_t* bytes(const char* text)
{
    return reinterpret_cast<const uint8_t*>(text);
}

// A null pointer gives an empty string whatever the length, so a getter that hands back no buffer
// compares equal to "".
std::string text(const uint8_t* data, unsigned length)
{
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), length);
}

using LutFieldSetter = int (Quor3ImageCore::*)(unsigned, const uint8_t*, unsigned);

// Every LUT field setter is refused until its LUT exists: IDs 20000 to 20002 answer
// ErrorCodeIllegalCall with a message naming that LUT, any other ID answers ErrorCodeIllegalValue,
// and each refusal writes exactly one log line. The getters then report an unknown ID without
// logging, and reading the name of a known LUT that has none succeeds with length 0.
TEST(Quor3Look, LutFieldsNeedTheirLut)
{
    struct Case {
        LutFieldSetter set;
        unsigned lutId;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {&Quor3ImageCore::setLutFileName, 20000, ErrorCodeIllegalCall,
         "Attempt to set the Log2Log LUT filename before setting the LUT!"},
        {&Quor3ImageCore::setLutFileName, 20001, ErrorCodeIllegalCall,
         "Attempt to set the SDR DRT LUT filename before setting the LUT!"},
        {&Quor3ImageCore::setLutFileName, 20002, ErrorCodeIllegalCall,
         "Attempt to set the HDR DRT LUT filename before setting the LUT!"},
        {&Quor3ImageCore::setLutFileName, 20003, ErrorCodeIllegalValue, "Given ID does not identify a supported LUT!"},
        {&Quor3ImageCore::setLutDesignData, 20000, ErrorCodeIllegalCall,
         "Attempt to set the Log2Log LUT Design Data before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignData, 20001, ErrorCodeIllegalCall,
         "Attempt to set the SDR DRT LUT Design Data before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignData, 20002, ErrorCodeIllegalCall,
         "Attempt to set the HDR DRT LUT Design Data before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignData, 19999, ErrorCodeIllegalValue,
         "Given ID does not identify a supported LUT!"},
        {&Quor3ImageCore::setLutDesignDataKey, 20000, ErrorCodeIllegalCall,
         "Attempt to set the Log2Log LUT Design Data Key before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignDataKey, 20001, ErrorCodeIllegalCall,
         "Attempt to set the SDR DRT LUT Design Data Key before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignDataKey, 20002, ErrorCodeIllegalCall,
         "Attempt to set the HDR DRT LUT Design Data Key before setting the LUT!"},
        {&Quor3ImageCore::setLutDesignDataKey, 10, ErrorCodeIllegalValue,
         "Given ID does not identify a supported LUT!"},
    };
    // One core serves all cases; every case expects a refusal, so none leaves state that changes
    // the next.
    Quor3TestCore core;
    for (const Case& c : cases) {
        // Opened inside the loop so the one-line check counts only this case's output.
        CapturedCicLog log;
        // The parentheses are needed because .* binds more loosely than the call.
        EXPECT_EQ((core.*c.set)(c.lutId, bytes("name"), 4), c.code) << c.message;
        ASSERT_EQ(log.lines().size(), 1u) << c.message;
        EXPECT_NE(log.lines()[0].find(c.message), std::string::npos) << log.lines()[0];
    }

    CapturedCicLog log;
    // Starts from a non-null pointer and length 9 so the successful read below must overwrite the
    // length to show 0.
    const uint8_t* data = bytes("x");
    unsigned length = 9;
    EXPECT_EQ(core.getLutFileName(20003, data, length), ErrorCodeIllegalValue);
    EXPECT_EQ(core.getLutDesignData(19999, data, length), ErrorCodeIllegalValue);
    EXPECT_EQ(core.getLutDesignDataKey(20003, data, length), ErrorCodeIllegalValue);
    // Unlike the setters, the getters answer ErrorCodeIllegalValue without writing any log line.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(core.getLutFileName(20002, data, length), ErrorCodeSuccess);
    EXPECT_EQ(length, 0u);
}

// Without installed colour LUTs the reset answers ErrorCodeIllegalCall (7) and logs nothing; 10006
// keeps 3.0 and lookResets stays 0, so no part of the reset ran.
TEST(Quor3Look, ResetLookWithoutColorLutsAnswers7Silently)
{
    Quor3TestCore core;
    // Moved off its reset value of 1.0 (see the installed-LUT test) so any reset would show.
    ASSERT_EQ(core.setParam(10006, 3.0), ErrorCodeSuccess);
    CapturedCicLog log;
    EXPECT_EQ(core.resetLook(), ErrorCodeIllegalCall);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(core.value(10006), 3.0);
    EXPECT_EQ(core.lookResets, 0);
}

// A look saved with allGroups false carries 10006 and the CCM identifier into another core; the
// load leaves 10007 as it was and bumps normalizationUpdates once, and a 10-byte cut of the same
// file fails with log output.
TEST(Quor3Look, SavedLookLoadsIntoAnotherCore)
{
    Quor3TestCore source;
    ASSERT_EQ(source.setParam(10006, 3.0), ErrorCodeSuccess);
    ASSERT_EQ(source.setCcmIdentifier(bytes("ccm-7"), 5), ErrorCodeSuccess);
    std::vector<uint8_t> buffer(kLookFileBufferSize);
    size_t size = 0;
    // size is an output: saveLook writes the look file's byte count into it, which must be
    // non-zero.
    ASSERT_EQ(source.saveLook(buffer.data(), size, false), ErrorCodeSuccess);
    ASSERT_GT(size, 0u);

    Quor3TestCore target;
    // Set on the target only; the load is expected to leave it at 3.5.
    target.store(10007, 3.5);
    ASSERT_EQ(target.loadLook(buffer.data(), size), ErrorCodeSuccess);
    EXPECT_EQ(target.value(10006), 3.0);
    EXPECT_EQ(target.value(10007), 3.5);
    EXPECT_EQ(target.normalizationUpdates, 1);
    const uint8_t* data = nullptr;
    unsigned length = 0;
    target.getCcmIdentifier(data, length);
    EXPECT_EQ(text(data, length), "ccm-7");

    CapturedCicLog log;
    // Cut to its first 10 bytes, the file must be refused and the refusal logged.
    EXPECT_NE(target.loadLook(buffer.data(), 10), ErrorCodeSuccess);
    EXPECT_FALSE(log.lines().empty());
}

// With a colour-LUT set installed, resetLook succeeds: 10006 returns to 1.0, 10007 keeps 3.5, the
// MCC, normalization and look-reset counters each move by one and node 10's change count rises by
// one.
TEST(Quor3Look, InstalledColorLutsOpenTheLookResetAndTheLutFields)
{
    Quor3TestCore core;
    core.installColorLuts(std::make_unique<TestSupport::PlainQuor3ColorLuts>(&core));
    ASSERT_EQ(core.setParam(10006, 3.0), ErrorCodeSuccess);
    core.store(10007, 3.5);
    // Read after the setup calls so the later +1 belongs to resetLook alone.
    const int lookChanges = core.changeCount(10);

    ASSERT_EQ(core.resetLook(), ErrorCodeSuccess);
    EXPECT_EQ(core.value(10006), 1.0);
    EXPECT_EQ(core.value(10007), 3.5);
    EXPECT_EQ(core.mccChanges, 1);
    EXPECT_EQ(core.normalizationUpdates, 1);
    EXPECT_EQ(core.changeCount(10), lookChanges + 1);
    EXPECT_EQ(core.lookResets, 1);

    // The Log2Log LUT's name is accepted once that LUT is there; the DRTs still are not.
    EXPECT_EQ(core.setLutFileName(20000, bytes("grade.cube"), 10), ErrorCodeIllegalCall);
    // 81 samples = 3 channels × 3³ mesh points for mesh 3, all set to 1000.
    const std::vector<uint16_t> cube(3 * 27, 1000);
    // The same cube serves both DRTs; only the HDR one is tagged Rec2100Pq, which is how the read
    // of ID 20002 below shows it reached the HDR slot.
    ASSERT_EQ(core.setCustomDrts(3, LutOrderPlanar, 4095, ColorSpaceRec1886, cube.data(), 3, LutOrderPlanar, 4095,
                                 ColorSpaceRec2100Pq, cube.data()),
              ErrorCodeSuccess);
    EXPECT_TRUE(core.hasCustomDrts());
    ASSERT_EQ(core.setLutFileName(20001, bytes("sdr.cube"), 8), ErrorCodeSuccess);
    const uint8_t* data = nullptr;
    unsigned length = 0;
    ASSERT_EQ(core.getLutFileName(20001, data, length), ErrorCodeSuccess);
    EXPECT_EQ(text(data, length), "sdr.cube");
    int scale = 0;
    int mesh = 0;
    // Start values differ from the expected ones so the getter must write scale, mesh and space;
    // order is passed but not checked.
    LutOrder order = LutOrderInterleaved;
    ColorSpace space = ColorSpaceNone;
    ASSERT_EQ(core.get3dLutParam(20002, scale, mesh, order, space), ErrorCodeSuccess);
    EXPECT_EQ(scale, 4095);
    EXPECT_EQ(mesh, 3);
    EXPECT_EQ(space, ColorSpaceRec2100Pq);
}

// Saves the texture of a core with texture parameters 1201 = 0.75 and 1202 = -0.5 and the smooth
// chroma filterbank "smooth-chroma".
std::vector<uint8_t> savedTexture()
{
    // Loads the default Noise 4D LUT dataset first, since saveTexture answers ErrorCodeDataMissing
    // without one (see LoadingChecksTheFilterbankIdsUnlessTold).
    Quor3TestCore source;
    source.getDatasetHandler().loadDefaultNoise4dLutDataset();
    // EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // returning void; a failure here still yields a buffer, empty when the save wrote nothing.
    EXPECT_EQ(source.setParam(1201, 0.75), ErrorCodeSuccess);
    EXPECT_EQ(source.setParam(1202, -0.5), ErrorCodeSuccess);
    EXPECT_EQ(source.setFilterbankIDSmoothChroma(std::string("smooth-chroma")), ErrorCodeSuccess);
    std::vector<uint8_t> buffer(kTextureFileBufferSize);
    size_t size = 0;
    EXPECT_EQ(source.saveTexture(buffer.data(), size, false), ErrorCodeSuccess);
    // Trimmed to the written size, so the vector holds exactly the texture file's bytes.
    buffer.resize(size);
    return buffer;
}

// Loading with the filterbank check skipped first puts every texture parameter back to its
// default, then applies the file: 1201 and 1202 take the saved values, 1203 falls back to 0.125,
// read-only 1210 keeps 0.8, and the smooth-chroma id reaches both the active ids and the texture
// file.
TEST(Quor3Texture, LoadingResetsEveryTextureParameterFirst)
{
    const std::vector<uint8_t> texture = savedTexture();
    ASSERT_FALSE(texture.empty());
    Quor3TestCore target(true);
    // Moved off its default so the reset to 0.125 below is visible.
    ASSERT_EQ(target.setParam(1203, 0.9), ErrorCodeSuccess);
    target.store(1210, 0.8);
    CapturedCicLog log;
    ASSERT_EQ(target.loadTexture(texture.data(), texture.size(), true), ErrorCodeSuccess);
    EXPECT_EQ(target.value(1201), 0.75);
    EXPECT_EQ(target.value(1202), -0.5);
    // Not in the file: back at its default.
    EXPECT_EQ(target.value(1203), 0.125);
    // Read-only: refused (and logged) by setParam, the reset goes on past it.
    EXPECT_EQ(target.value(1210), 0.8);
    EXPECT_FALSE(log.lines().empty());
    // Slot 3 holds the smooth-chroma id; the load pushes the active ids exactly once.
    EXPECT_EQ(target.activeIds[3], "smooth-chroma");
    EXPECT_EQ(target.activeIdUpdates, 1);
    EXPECT_EQ(target.getTextureFile().getFilterbankIDSmoothChromaString(), "smooth-chroma");
}

// With the check on (last argument false), the id "smooth-chroma" is refused with
// ErrorCodeUnsupportedFilterbank and the active ids are left alone; the same core also cannot save
// a texture because it has no Noise 4D LUT dataset.
TEST(Quor3Texture, LoadingChecksTheFilterbankIdsUnlessTold)
{
    const std::vector<uint8_t> texture = savedTexture();
    Quor3TestCore target;
    CapturedCicLog log;
    EXPECT_EQ(target.loadTexture(texture.data(), texture.size(), false), ErrorCodeUnsupportedFilterbank);
    EXPECT_EQ(target.activeIdUpdates, 0);
    // Saving needs the noise model version of a loaded Noise 4D LUT dataset.
    std::vector<uint8_t> buffer(kTextureFileBufferSize);
    size_t size = 0;
    EXPECT_EQ(target.saveTexture(buffer.data(), size, false), ErrorCodeDataMissing);
}

// A check fails with one log line until a filterbanks dataset is loaded; afterwards each of the
// four slots accepts its default id, and an unknown id is stored by the setter but refused by the
// check.
TEST(Quor3Texture, FilterbankIdChecks)
{
    Quor3TestCore core;
    // Output of every check, which writes the stored id into it even when refusing, as the
    // "no-such-bank" expectation shows.
    std::string id;
    {
        CapturedCicLog log;
        EXPECT_EQ(core.checkFilterbankIDSmoothChroma(id), ErrorCodeUnsupportedFilterbank);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("No valid Filterbanks Dataset loaded!"), std::string::npos);
    }

    // The reference returned here supplies the default id for each effect and channel pair.
    const FilterbankDatabase& database = core.getDatasetHandler().loadDefaultFilterbanksDataset();
    using Check = int (Quor3ImageCore::*)(std::string&);
    using Setter = int (Quor3ImageCore::*)(const std::string&);
    struct Case {
        Check check;
        Setter set;
        FilterEffect effect;
        ColorSpaceChannel channel;
    };
    const Case cases[] = {
        {&Quor3ImageCore::checkFilterbankIDTextureLuma, &Quor3ImageCore::setFilterbankIDTextureLuma,
         FilterEffectTexture, ColorSpaceChannelLuma},
        {&Quor3ImageCore::checkFilterbankIDTextureChroma, &Quor3ImageCore::setFilterbankIDTextureChroma,
         FilterEffectTexture, ColorSpaceChannelChroma},
        {&Quor3ImageCore::checkFilterbankIDSmoothLuma, &Quor3ImageCore::setFilterbankIDSmoothLuma, FilterEffectSmooth,
         ColorSpaceChannelLuma},
        {&Quor3ImageCore::checkFilterbankIDSmoothChroma, &Quor3ImageCore::setFilterbankIDSmoothChroma,
         FilterEffectSmooth, ColorSpaceChannelChroma},
    };
    for (const Case& c : cases) {
        const std::string valid = database.getDefaultFilterbankId(c.effect, c.channel);
        ASSERT_EQ((core.*c.set)(valid), ErrorCodeSuccess);
        EXPECT_EQ((core.*c.check)(id), ErrorCodeSuccess) << valid;
        EXPECT_EQ(id, valid);
        EXPECT_TRUE(core.isValidFilterbankIdForMainScalers(c.effect, c.channel, valid));
        // Setters store any id short enough; validation happens only in the check.
        ASSERT_EQ((core.*c.set)("no-such-bank"), ErrorCodeSuccess);
        EXPECT_EQ((core.*c.check)(id), ErrorCodeUnsupportedFilterbank);
        EXPECT_EQ(id, "no-such-bank");
    }
}

// The note and the four filterbank ids round-trip through both setter forms (pointer plus length,
// std::string); the id getters return zero-terminated text, which EXPECT_STREQ needs.
TEST(Quor3Texture, NoteAndFilterbankIdFields)
{
    Quor3TestCore core;
    ASSERT_EQ(core.setTextureNote(bytes("soft skin"), 9), ErrorCodeSuccess);
    const uint8_t* data = nullptr;
    unsigned length = 0;
    core.getTextureNote(data, length);
    EXPECT_EQ(text(data, length), "soft skin");

    ASSERT_EQ(core.setFilterbankIDTextureLuma(bytes("tl-1"), 4), ErrorCodeSuccess);
    ASSERT_EQ(core.setFilterbankIDTextureChroma(std::string("tc-1")), ErrorCodeSuccess);
    ASSERT_EQ(core.setFilterbankIDSmoothLuma(bytes("sl-1"), 4), ErrorCodeSuccess);
    ASSERT_EQ(core.setFilterbankIDSmoothChroma(std::string("sc-1")), ErrorCodeSuccess);
    EXPECT_STREQ(reinterpret_cast<const char*>(core.getFilterbankIDTextureLuma()), "tl-1");
    EXPECT_STREQ(reinterpret_cast<const char*>(core.getFilterbankIDTextureChroma()), "tc-1");
    EXPECT_STREQ(reinterpret_cast<const char*>(core.getFilterbankIDSmoothLuma()), "sl-1");
    EXPECT_STREQ(reinterpret_cast<const char*>(core.getFilterbankIDSmoothChroma()), "sc-1");

    CapturedCicLog log;
    // A 65-character id is refused with ErrorCodeIllegalValue and the previous id "sc-1" stays.
    EXPECT_EQ(core.setFilterbankIDSmoothChroma(std::string(65, 'x')), ErrorCodeIllegalValue);
    EXPECT_STREQ(reinterpret_cast<const char*>(core.getFilterbankIDSmoothChroma()), "sc-1");
}

// Each set is three doubles, so count 2 reads sets[0..5] and renoiser[1][2] is sets[5] = 6.0,
// while the AFA set starting at sets + 3 gives afa[0][0] = 4.0. Counts of 11 and -1 are refused
// for both kinds, each refusal logs one line, and the sets stored earlier survive them.
TEST(Quor3Texture, IdealNoiseParameterSets)
{
    Quor3TestCore core;
    const double sets[6] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    ASSERT_EQ(core.setIdealNoiseLutRenoiserParams(sets, 2), ErrorCodeSuccess);
    ASSERT_EQ(core.setIdealNoiseLutAfaParams(sets + 3, 1), ErrorCodeSuccess);

    CapturedCicLog log;
    // 33 doubles back the 11 sets of three requested below, so reading them stays within the
    // buffer.
    const std::vector<double> tooMany(33, 9.0);
    EXPECT_EQ(core.setIdealNoiseLutRenoiserParams(tooMany.data(), 11), ErrorCodeIllegalValue);
    EXPECT_EQ(core.setIdealNoiseLutAfaParams(tooMany.data(), 11), ErrorCodeIllegalValue);
    EXPECT_EQ(core.setIdealNoiseLutAfaParams(tooMany.data(), -1), ErrorCodeIllegalValue);
    EXPECT_EQ(log.lines().size(), 3u);

    // Output parameter that each getter overwrites with its number of stored sets.
    int count = 0;
    const txq::IdealNoiseSets renoiser = core.getIdealNoiseLutRenoiserParams(count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(renoiser[1][2], 6.0);
    const txq::IdealNoiseSets afa = core.getIdealNoiseLutAfaParams(count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(afa[0][0], 4.0);
}

// Active filterbank ids are answered by Quor3TestCore: node 32's smooth-chroma id is "sc", node 33
// is unknown, and setActiveFilterbankIds copies the texture file's ids into activeIds, with
// texture luma landing in slot 0.
TEST(Quor3Texture, ActiveFilterbankIdsGoThroughTheDerivedCore)
{
    Quor3TestCore core;
    std::string id;
    ASSERT_EQ(core.getActiveFilterbankId(32, ColorSpaceChannelChroma, FilterEffectSmooth, id), ErrorCodeSuccess);
    EXPECT_EQ(id, "sc");
    CapturedCicLog log;
    EXPECT_EQ(core.getActiveFilterbankId(33, ColorSpaceChannelLuma, FilterEffectTexture, id), ErrorCodeUnknownId);

    ASSERT_EQ(core.setFilterbankIDTextureLuma(std::string("new-luma")), ErrorCodeSuccess);
    ASSERT_EQ(core.setActiveFilterbankIds(core.getTextureFile()), ErrorCodeSuccess);
    EXPECT_EQ(core.activeIds[0], "new-luma");
}

} // namespace
