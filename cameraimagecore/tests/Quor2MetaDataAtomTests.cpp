/*
 * Tests the big-endian metadata atoms that carry a look between cores: the video LUT atom and its
 * CDL variant, the look file info atom with name and note, and the version-1, CDL and version-2
 * parameter atoms. Each test writes an atom from a core built by makeLook through
 * TestSupport::writeAtom and checks header bytes at fixed offsets. It then reads the atom into a
 * fresh core's handler and compares the resulting state. expectRefusals copies a valid atom,
 * applies one corruption and expects the matching CicSignal code and message from a new core's
 * handler.
 */
#include "ExpectCicSignal.h"
#include "Quor2TestCore.h"

#include "encoding/cicByteCodecs.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::Quor2TestCore;
using TestSupport::writeAtom;

constexpr char kSizeMessage[] = "Illegal size of metadata buffer!";
// Value count of a 33-point, three-channel interleaved LUT: 3 * 33^3 = 107811.
constexpr size_t kLutValues = 3 * 33 * 33 * 33;

// Copies count bytes from offset; the range must lie inside the atom.
std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& atom, size_t offset, size_t count)
{
    return std::vector<uint8_t>(atom.begin() + static_cast<long>(offset),
                                atom.begin() + static_cast<long>(offset + count));
}

// Passes the atom's real size, because a size of 0 makes the handler skip its size checks.
int read(Quor2MetaDataHandler& handler, const std::vector<uint8_t>& atom)
{
    return handler.read(atom.data(), static_cast<uint32_t>(atom.size()));
}

void putBeU32(std::vector<uint8_t>& atom, size_t offset, uint32_t value)
{
    writeBeU32(atom.data() + offset, value);
}

void putBeU16(std::vector<uint8_t>& atom, size_t offset, uint16_t value)
{
    writeBeU16(atom.data() + offset, value);
}

// Reads a LUT node at 33 points, interleaved, at full 16-bit scale; node 10 holds the user LUT.
std::vector<uint16_t> lutOf(const Quor2TestCore& core, unsigned node)
{
    std::vector<uint16_t> lut(kLutValues);
    EXPECT_EQ(core.get3dLut(node, 33, lut.data(), LutOrderInterleaved, 0xFFFF), 0);
    return lut;
}

// A look with distinct parameters, a user LUT, texts and target colour space 3, whose name
// (43 characters) leaves one zero byte in its padded field.
void makeLook(Quor2TestCore& core)
{
    TestSupport::setDistinctParameters(core);
    TestSupport::installUserLut(core, 21);
    core.getLookFile().setLutFileName("film.cube", 9);
    core.getLookFile().setLookNote("hello", 5);
    ASSERT_EQ(core.getLookFile().setTargetColorSpace(3), 0);
}

TEST(Quor2VideoLutAtom, RoundTripsTheUserLutBigEndianUnderTheTargetsName)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> atom = writeAtom(source.videoLutHandler);
    // A 28-byte fixed header followed by the 43-character name padded to 44 bytes.
    const uint32_t headerSize = 28 + 44;
    ASSERT_EQ(atom.size(), headerSize + 215624u);
    // Bytes 0 to 3 hold the header size, 72, big-endian.
    EXPECT_EQ(bytesAt(atom, 0, 4), (std::vector<uint8_t>{0, 0, 0, headerSize}));
    EXPECT_EQ(std::string(atom.begin() + 4, atom.begin() + 8), "QLOK");
    EXPECT_EQ(bytesAt(atom, 12, 4), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(bytesAt(atom, 16, 4), (std::vector<uint8_t>{0x3F, 0x80, 0, 0})); // normalising gain 1.0
    // Mesh size 33 and name length 43 as two big-endian 16-bit fields.
    EXPECT_EQ(bytesAt(atom, 24, 4), (std::vector<uint8_t>{0, 33, 0, 43}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + 28)), source.getColorSpace(3)->getName());
    const uint16_t first = TestSupport::makeUserLut(21)[0];
    // The first table value is stored high byte first.
    EXPECT_EQ(bytesAt(atom, headerSize, 2),
              (std::vector<uint8_t>{static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF)}));

    Quor2TestCore core;
    EXPECT_EQ(read(core.videoLutHandler, atom), 0);
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(3));
    ASSERT_TRUE(core.hasUser3dLut());
    EXPECT_EQ(lutOf(core, 10), TestSupport::makeUserLut(21));

    Quor2TestCore unsized;
    // With size 0 the whole atom is still read, relying on its own header.
    EXPECT_EQ(unsized.videoLutHandler.read(atom.data(), 0), 0) << "size 0 skips the size checks";
    EXPECT_EQ(lutOf(unsized, 10), TestSupport::makeUserLut(21));
}

TEST(Quor2VideoLutAtom, WithTheDefaultFlagItCarriesColourSpaceZerosRendition)
{
    Quor2TestCore source;
    makeLook(source);
    // The flag writes colour space 0's 36-character name, so the table starts at 28 + 36 = 64 and
    // begins with 12, as node 12 gives.
    source.videoLutHandler.setUseDefaultColorSpace(true);
    const std::vector<uint8_t> atom = writeAtom(source.videoLutHandler);
    ASSERT_EQ(atom.size(), 28 + 36 + 215624u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + 28), 36), source.getColorSpace(0)->getName());
    EXPECT_EQ(bytesAt(atom, 64, 2), (std::vector<uint8_t>{0, 12})) << "node 12: the identity shifted by 12";
}

struct AtomRefusal {
    const char* behaviour;
    std::function<void(std::vector<uint8_t>&)> change;
    int code;
    const char* message;
};

// Each refusal is read by a handler of a fresh core, chosen by handlerOf, so earlier cases leave
// no state behind.
void expectRefusals(Quor2MetaDataHandler& (*handlerOf)(Quor2TestCore&), const std::vector<uint8_t>& valid,
                    std::initializer_list<AtomRefusal> refusals)
{
    for (const AtomRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.behaviour);
        std::vector<uint8_t> atom = valid;
        refusal.change(atom);
        Quor2TestCore core;
        expectCicSignal([&] { read(handlerOf(core), atom); }, refusal.code, refusal.message);
    }
}

TEST(Quor2VideoLutAtom, RefusesMalformedAtoms)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> valid = writeAtom(source.videoLutHandler);
    expectRefusals([](Quor2TestCore& core) -> Quor2MetaDataHandler& { return core.videoLutHandler; }, valid,
                   {
                       {"shorter than the fixed header", [](auto& a) { a.resize(27); }, 3, kSizeMessage},
                       {"shorter than its header", [](auto& a) { a.resize(71); }, 3, kSizeMessage},
                       {"shorter than its table", [](auto& a) { a.resize(a.size() - 3); }, 3, kSizeMessage},
                       {"another maker", [](auto& a) { a[4] = 'X'; }, 8, "The manufacture ID does not match!"},
                       {"version 2", [](auto& a) { putBeU16(a, 8, 2); }, 14, "Unknown version of metadata!"},
                       {"another scaling", [](auto& a) { putBeU32(a, 12, 4095); }, 3, "Illegal scaling factor value!"},
                       {"mesh 17", [](auto& a) { putBeU16(a, 24, 17); }, 3, "Illegal number of meshpoints!"},
                       {"an unknown name", [](auto& a) { a[40] ^= 0x20; }, 15, "Unknown target color space name!"},
                       {"a header four bytes longer",
                        [](auto& a) {
                            // Claims a 76-byte header and adds four bytes so the size checks pass,
                            // but the 43-character name still pads to 44, so the header mismatch
                            // is reported.
                            putBeU32(a, 0, 28 + 48);
                            a.resize(a.size() + 4);
                        },
                        3, "Wrong size of the header in the structure"},
                   });

    // The handler resets first: a refused atom leaves no user LUT behind.
    Quor2TestCore core;
    TestSupport::installUserLut(core, 2);
    std::vector<uint8_t> atom = valid;
    // A flipped name character makes the read fail after the handler's reset has already removed
    // the installed LUT.
    atom[40] ^= 0x20;
    EXPECT_THROW(read(core.videoLutHandler, atom), CicSignal);
    EXPECT_FALSE(core.hasUser3dLut());
}

TEST(Quor2VideoCdlLutAtom, SetsTheTargetAndLeavesTheUserLutAsItWas)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> atom = writeAtom(source.videoCdlLutHandler);
    // The table at 72 begins with 14, as node 14 gives.
    EXPECT_EQ(bytesAt(atom, 72, 2), (std::vector<uint8_t>{0, 14})) << "node 14: the identity shifted by 14";

    Quor2TestCore core;
    TestSupport::installUserLut(core, 4);
    // Reading changes only the target colour space; the user LUT of seed 4 stays.
    EXPECT_EQ(read(core.videoCdlLutHandler, atom), 0);
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(3));
    EXPECT_EQ(lutOf(core, 10), TestSupport::makeUserLut(4));
}

TEST(Quor2LookFileInfoAtom, RoundTripsNameAndNoteWithTheVersionOfTheTarget)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> atom = writeAtom(source.lookFileInfoHandler);
    // 76 fixed bytes plus the five-character note padded to 8.
    ASSERT_EQ(atom.size(), 76 + 8u);
    // Total size 84, then version 2 because the target is colour space 3.
    EXPECT_EQ(bytesAt(atom, 0, 8), (std::vector<uint8_t>{0, 0, 0, 84, 0, 2, 0, 0}));
    // The file name length sits at 8 and the note length at 74, both big-endian.
    EXPECT_EQ(bytesAt(atom, 8, 2), (std::vector<uint8_t>{0, 9}));
    EXPECT_EQ(bytesAt(atom, 74, 2), (std::vector<uint8_t>{0, 5}));

    Quor2TestCore core;
    EXPECT_EQ(read(core.lookFileInfoHandler, atom), 0);
    EXPECT_STREQ(core.getLookFile().getLutFileName(), "film.cube");
    EXPECT_STREQ(core.getLookFile().getLookNote(), "hello");
    // Reading this atom does not set the target, so core keeps target 0 and writes version 1.
    EXPECT_EQ(writeAtom(core.lookFileInfoHandler)[5], 1) << "target 0 writes version 1";

    core.getLookFile().setLookNote(nullptr, 0);
    // With no note the atom shrinks to its 76-byte fixed part.
    EXPECT_EQ(core.lookFileInfoHandler.getTotalSize(), 76u);

    expectRefusals([](Quor2TestCore& c) -> Quor2MetaDataHandler& { return c.lookFileInfoHandler; }, atom,
                   {
                       {"shorter than 76", [](auto& a) { a.resize(75); }, 3, kSizeMessage},
                       {"shorter than its header", [](auto& a) { a.resize(80); }, 3, kSizeMessage},
                       {"version 3", [](auto& a) { putBeU16(a, 4, 3); }, 14, "Unknown version of metadata!"},
                       {"a name of 65", [](auto& a) { putBeU16(a, 8, 65); }, 3,
                        "Length of the lut file name exceed maximal allowed length!"},
                       {"a note longer than its header", [](auto& a) { putBeU16(a, 74, 9); }, 3, kSizeMessage},
                       {"a header not fitting the note", [](auto& a) { putBeU16(a, 74, 3); }, 3,
                        "Wrong size of the header in the structure"},
                   });
}

TEST(Quor2ParameterAtoms, LookAndCdlParametersRoundTripAsBigEndianFloats)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> look = writeAtom(source.lookParamHandler);
    const std::vector<uint8_t> cdl = writeAtom(source.cdlParamHandler);
    ASSERT_EQ(look.size(), 44u);
    ASSERT_EQ(cdl.size(), 44u);
    // A version field of 1, two zero bytes, then ten big-endian floats: 4 + 10 * 4 = 44 bytes.
    EXPECT_EQ(bytesAt(look, 0, 8), (std::vector<uint8_t>{0, 1, 0, 0, 0x3E, 0, 0, 0})); // 4002 = 0.125
    EXPECT_EQ(bytesAt(cdl, 4, 4), (std::vector<uint8_t>{0xBF, 0xC0, 0, 0}));           // 3040 = -1.5

    Quor2TestCore core;
    EXPECT_EQ(read(core.lookParamHandler, look), 0);
    EXPECT_EQ(read(core.cdlParamHandler, cdl), 0);
    // A version-1 look atom sets the first kLookParameterV1Count video parameters; later ones keep
    // their defaults, 0.0 from id 5073 up and 1.0 below it.
    for (size_t i = 0; i < kVideoParameterCount; ++i) {
        const double expected = i < kLookParameterV1Count ? source.param(kVideoParameterIds[i])
                                                          : (kVideoParameterIds[i] >= 5073 ? 0.0 : 1.0);
        EXPECT_EQ(core.param(kVideoParameterIds[i]), expected) << kVideoParameterIds[i];
    }
    for (const unsigned id : kCdlParameterIds) {
        EXPECT_EQ(core.param(id), source.param(id)) << id;
    }

    std::vector<uint8_t> versionZero = look;
    putBeU16(versionZero, 0, 0);
    // Version 0 is accepted as well.
    EXPECT_EQ(read(core.lookParamHandler, versionZero), 0);
    // A refused value gives its code even when the values after it pass; those stay applied.
    for (const float refused : {std::nanf(""), FLT_MAX}) {
        SCOPED_TRACE(refused);
        std::vector<uint8_t> firstRefused = cdl;
        writeBeF32(firstRefused.data() + 4, refused); // the first value, 3040
        Quor2TestCore fresh;
        EXPECT_EQ(read(fresh.cdlParamHandler, firstRefused), 3) << "the first failure is returned";
        // The refused first value leaves 3040 at a new core's default.
        EXPECT_EQ(fresh.param(kCdlParameterIds[0]), Quor2TestCore().param(kCdlParameterIds[0]));
        for (size_t i = 1; i < std::size(kCdlParameterIds); ++i) {
            EXPECT_EQ(fresh.param(kCdlParameterIds[i]), source.param(kCdlParameterIds[i])) << kCdlParameterIds[i];
        }
    }
    std::vector<uint8_t> outOfRange = cdl;
    writeBeF32(outOfRange.data() + 40, 9.0F); // the last value, power blue, outside [-4, 4]
    // Power blue at 9.0 is refused with code 3, like NaN and FLT_MAX.
    EXPECT_EQ(read(core.cdlParamHandler, outOfRange), 3);
    // Both parameter handlers share the 44-byte minimum and the version check.
    for (auto* handlerOf : {+[](Quor2TestCore& c) -> Quor2MetaDataHandler& { return c.lookParamHandler; },
                            +[](Quor2TestCore& c) -> Quor2MetaDataHandler& { return c.cdlParamHandler; }}) {
        expectRefusals(handlerOf, look,
                       {
                           {"43 bytes", [](auto& a) { a.resize(43); }, 3, kSizeMessage},
                           {"version 2", [](auto& a) { putBeU16(a, 0, 2); }, 14, "Unknown version of metadata!"},
                       });
    }
}

TEST(Quor2ParameterAtoms, VersionTwoCarriesAllVideoParametersAndTheTarget)
{
    Quor2TestCore source;
    makeLook(source);
    const std::vector<uint8_t> atom = writeAtom(source.lookParamV2Handler);
    // An 88-byte fixed part plus the 43-character name padded to 44.
    ASSERT_EQ(atom.size(), 88 + 44u);
    // Total size 132 and version 2 at offset 4.
    EXPECT_EQ(bytesAt(atom, 0, 8), (std::vector<uint8_t>{0, 0, 0, 132, 0, 2, 0, 0}));
    // Name length 43 at offset 84, with the name starting at 88.
    EXPECT_EQ(bytesAt(atom, 84, 2), (std::vector<uint8_t>{0, 43}));

    Quor2TestCore core;
    EXPECT_EQ(read(core.lookParamV2Handler, atom), 0);
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(3));
    for (const unsigned id : kVideoParameterIds) {
        EXPECT_EQ(core.param(id), source.param(id)) << id;
    }

    std::vector<uint8_t> versionOne = atom;
    // Marking the same atom as version 1 makes the reader take only the first ten video values.
    putBeU16(versionOne, 4, 1);
    Quor2TestCore older;
    EXPECT_EQ(read(older.lookParamV2Handler, versionOne), 0);
    EXPECT_EQ(older.param(5066), source.param(5066));
    EXPECT_EQ(older.param(5067), 1.0) << "a version-1 atom sets only the first ten";

    expectRefusals([](Quor2TestCore& c) -> Quor2MetaDataHandler& { return c.lookParamV2Handler; }, atom,
                   {
                       {"87 bytes", [](auto& a) { a.resize(87); }, 3, kSizeMessage},
                       {"version 3", [](auto& a) { putBeU16(a, 4, 3); }, 14, "Unknown version of metadata!"},
                       {"shorter than its header", [](auto& a) { a.resize(131); }, 3, kSizeMessage},
                       {"an unknown name", [](auto& a) { a[90] ^= 0x20; }, 15, "Unknown target color space name!"},
                   });
}

} // namespace
} // namespace camera_image_core
