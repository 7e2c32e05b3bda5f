/*
 * Tests the raw video LUT atom, a little-endian structure with the magic QUOLUT3D, version,
 * revision, total size and an MD5 over the bytes from 36. Offsets and sizes follow for a LUT block
 * at 192, the design data and the note. The design data is a 64-byte key plus payload; with no
 * user LUT it is the default key and an 84-byte video parameter block, which the reader applies as
 * parameters. The tests write atoms via writeAtom, check offsets, read them into fresh cores, run
 * a table of corruptions, and exercise the handler's design data accessors and reset.
 */
#include "ExpectCicSignal.h"
#include "Quor2TestCore.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicMd5.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"

#include <gtest/gtest.h>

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
constexpr char kDesignDataMessage[] = "Illegal value for length of lut design data!";
// A LUT block is 12 bytes holding the mesh at +0 and the scale at +4, then the 215624-byte table:
// 215636 in all.
constexpr uint32_t kLutBlockSize = 12 + 215624;

uint32_t u32At(const std::vector<uint8_t>& atom, size_t offset)
{
    uint32_t value = 0;
    readU32(atom.data() + offset, &value);
    return value;
}

void putU32(std::vector<uint8_t>& atom, size_t offset, uint32_t value)
{
    writeU32(atom.data() + offset, value);
}

// Reads with the atom's real length, since size 0 makes the reader use the size stored in the
// atom.
int read(Quor2TestCore& core, const std::vector<uint8_t>& atom)
{
    return core.rawVideoLutHandler.read(atom.data(), static_cast<uint32_t>(atom.size()));
}

std::vector<uint16_t> userLutOf(const Quor2TestCore& core)
{
    std::vector<uint16_t> lut(3 * 33 * 33 * 33);
    EXPECT_EQ(core.get3dLut(10, 33, lut.data(), LutOrderInterleaved, 0xFFFF), 0);
    return lut;
}

TEST(Quor2RawLutAtom, WithoutUserLutTheAtomIs215976BytesWithTheVideoParametersAt215828)
{
    Quor2TestCore source;
    TestSupport::setDistinctParameters(source);
    const std::vector<uint8_t> atom = writeAtom(source.rawVideoLutHandler);
    // A 192-byte header, a 215636-byte LUT block and 148 bytes of design data: 215976.
    ASSERT_EQ(atom.size(), 215976u);
    EXPECT_EQ(std::string(atom.begin(), atom.begin() + 8), "QUOLUT3D");
    EXPECT_EQ(u32At(atom, 8), 1u);
    EXPECT_EQ(u32At(atom, 12), 0u);
    EXPECT_EQ(u32At(atom, 16), 215976u);
    // The MD5 stored at 20 covers everything from byte 36 on.
    const Md5::Digest digest = md5Digest(atom.data() + 36, atom.size() - 36);
    EXPECT_EQ(0, std::memcmp(atom.data() + 20, digest.data(), digest.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + 100)), "rec1886");
    // The LUT block starts at 192 and is 215636 bytes long, so the design data starts at 192 +
    // 215636 = 215828 and is 148 bytes long.
    EXPECT_EQ(u32At(atom, 164), 192u);
    EXPECT_EQ(u32At(atom, 168), 215636u);
    EXPECT_EQ(u32At(atom, 172), 215828u);
    EXPECT_EQ(u32At(atom, 176), 148u);
    // 0xFFFFFFFF at 180 and 184 marks that there is no note.
    EXPECT_EQ(u32At(atom, 180), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(atom, 184), 0xFFFFFFFFu);
    EXPECT_EQ(u32At(atom, 192), 33u);
    EXPECT_EQ(u32At(atom, 196), 65535u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + 215828)), kDefaultDesignDataKey);
    // After the 64-byte key comes an 84-byte block: a size, a 16-bit version and a 16-bit
    // revision, then 19 four-byte values, 4 + 4 + 76 = 84.
    EXPECT_EQ(u32At(atom, 215828 + 64), 84u);
    EXPECT_EQ(std::vector<uint8_t>(atom.begin() + 215828 + 68, atom.begin() + 215828 + 76),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0x00, 0x3E})); // version 1, revision 0, 4002 = 0.125

    // The default key marks video parameters: they are applied, and the user LUT stays.
    Quor2TestCore core;
    TestSupport::installUserLut(core, 6);
    EXPECT_EQ(read(core, atom), 0);
    for (const unsigned id : kVideoParameterIds) {
        EXPECT_EQ(core.param(id), source.param(id)) << id;
    }
    // The user LUT of seed 6 survives, because design data with the default key is read only as
    // parameters.
    EXPECT_EQ(userLutOf(core), TestSupport::makeUserLut(6));
}

TEST(Quor2RawLutAtom, RoundTripsUserLutDesignDataNoteAndTarget)
{
    Quor2TestCore source;
    TestSupport::installUserLut(source, 13);
    source.getLookFile().setLutFileName("show.cube", 9);
    source.getLookFile().setLookNote("hello", 5);
    source.getLookFile().setFeatureFlags(2);
    ASSERT_EQ(source.getLookFile().setTargetColorSpace(3), 0);
    const std::string key = "org.example.lutdesigner";
    const std::vector<uint8_t> design(40, 0x5A);
    source.setUserLutDesignDataKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<uint16_t>(key.size()));
    source.setUserLutDesignData(design.data(), static_cast<uint32_t>(design.size()));
    // The design data size counts the 64-byte key: 64 + 40 = 104.
    ASSERT_EQ(source.rawVideoLutHandler.getLutDesignDataSize(), 104u);
    const std::vector<uint8_t> atom = writeAtom(source.rawVideoLutHandler);

    // Header, LUT block, design data, then the five-byte note padded to 8, which comes last.
    const uint32_t total = 192 + kLutBlockSize + 104 + 8;
    ASSERT_EQ(atom.size(), total);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + 100)), "p3.d65.gamma26");
    // The design data ends where the note begins, 8 bytes before the end.
    EXPECT_EQ(u32At(atom, 172), total - 8 - 104);
    EXPECT_EQ(u32At(atom, 180), total - 8);
    EXPECT_EQ(u32At(atom, 184), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(atom.data() + total - 8 - 104)), key);

    Quor2TestCore core;
    EXPECT_EQ(read(core, atom), 0);
    EXPECT_EQ(userLutOf(core), TestSupport::makeUserLut(13));
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(3));
    Quor2LookFile& look = core.getLookFile();
    EXPECT_STREQ(look.getLutFileName(), "show.cube");
    // The note length reads back as the padded 8, while the string still reads as hello.
    EXPECT_EQ(look.getLookNoteLength(), 8u) << "the note keeps its padding";
    EXPECT_STREQ(look.getLookNote(), "hello");
    EXPECT_EQ(look.getFeatureFlags(), 2u);
    ASSERT_EQ(look.getLutDesignDataSize(), design.size());
    EXPECT_EQ(std::vector<uint8_t>(look.getLutDesignData(), look.getLutDesignData() + design.size()), design);
    uint16_t keyLength = 0;
    const uint8_t* storedKey = look.getLutDesignDataKey(keyLength);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storedKey), keyLength), key);
    // readTargetColorSpace returns the index matched from the name at 100.
    EXPECT_EQ(core.rawVideoLutHandler.readTargetColorSpace(atom.data()), 3);

    std::vector<uint8_t> wrongDigest = atom;
    wrongDigest[20] ^= 0xFF;
    Quor2TestCore lenient;
    EXPECT_EQ(read(lenient, wrongDigest), 0) << "the digest is not checked";
    EXPECT_EQ(lenient.rawVideoLutHandler.read(atom.data(), 0), 0) << "size 0 trusts the atom's own size";
}

struct RawRefusal {
    const char* behaviour;
    std::function<void(std::vector<uint8_t>&)> change;
    int code;
    const char* message;
};

TEST(Quor2RawLutAtom, RefusesMalformedAtoms)
{
    Quor2TestCore source;
    TestSupport::installUserLut(source, 17);
    source.getLookFile().setLookNote("note", 4);
    const std::vector<uint8_t> design(16, 1);
    source.setUserLutDesignData(design.data(), static_cast<uint32_t>(design.size()));
    const std::vector<uint8_t> valid = writeAtom(source.rawVideoLutHandler);
    const RawRefusal kRefusals[] = {
        {"191 bytes", [](auto& a) { a.resize(191); }, 3, kSizeMessage},
        {"another magic", [](auto& a) { a[7] = 'X'; }, 8, "The magic word does not match!"},
        {"version 2", [](auto& a) { putU32(a, 8, 2); }, 14, "Unknown metadata version!"},
        {"revision 1", [](auto& a) { putU32(a, 12, 1); }, 21, "Unknown metadata reversion!"},
        {"shorter than its total size", [](auto& a) { a.pop_back(); }, 3, kSizeMessage},
        {"a total size below the header", [](auto& a) { putU32(a, 16, 100); }, 3, kSizeMessage},
        {"design data too short for its key", [](auto& a) { putU32(a, 176, 63); }, 3, kDesignDataMessage},
        {"design data past the end", [](auto& a) { putU32(a, 176, 0xFFFFFF00); }, 3, kSizeMessage},
        {"design data far past the end", [](auto& a) { putU32(a, 172, 0xFFFFFF00); }, 3, kSizeMessage},
        {"an unknown name", [](auto& a) { a[100] = 'x'; }, 15, "Unknown target color space name!"},
        {"a LUT block past the end", [](auto& a) { putU32(a, 164, 0xFFFFFFF0); }, 3, kSizeMessage},
        {"a mesh larger than the atom", [](auto& a) { putU32(a, 192, 0x10000); }, 3, kSizeMessage},
        {"a note past the end", [](auto& a) { putU32(a, 184, 0x10000); }, 3, kSizeMessage},
        {"a note larger than a look note",
         [](auto& a) {
             // A note at 192 of 2000 bytes still lies inside the atom but is longer than the 1024
             // a look note allows.
             putU32(a, 180, 192);
             putU32(a, 184, 2000);
         },
         3, "Illegal value for length of look note!"},
    };
    for (const RawRefusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.behaviour);
        std::vector<uint8_t> atom = valid;
        refusal.change(atom);
        Quor2TestCore core;
        expectCicSignal([&] { read(core, atom); }, refusal.code, refusal.message);
    }
}

TEST(Quor2RawLutAtom, DesignDataOperations)
{
    Quor2TestCore core;
    TestSupport::installUserLut(core, 2);
    std::vector<uint8_t> out(256);
    EXPECT_EQ(core.rawVideoLutHandler.getLutDesignDataSize(), 0u);
    // Code 6 means a user LUT exists but has no design data to give.
    EXPECT_EQ(core.rawVideoLutHandler.getLutDesignData(out.data()), 6) << "a user LUT without design data";

    const std::vector<uint8_t> shortData(63, 'k');
    // Lengths below 64 cannot hold the key and are refused, while null with length 0 is accepted.
    for (const uint32_t length : {1u, 63u}) {
        expectCicSignal([&] { core.rawVideoLutHandler.setLutDesignData(shortData.data(), length); }, 3,
                        kDesignDataMessage);
    }
    EXPECT_EQ(core.rawVideoLutHandler.setLutDesignData(nullptr, 0), 0);

    // A 64-byte key field with the key zero-padded, then five payload bytes.
    std::vector<uint8_t> data(64 + 5, 0);
    std::memcpy(data.data(), "org.example.key", 15);
    data[64] = 42;
    EXPECT_EQ(core.rawVideoLutHandler.setLutDesignData(data.data(), static_cast<uint32_t>(data.size())), 0);
    ASSERT_EQ(core.rawVideoLutHandler.getLutDesignDataSize(), 69u);
    std::vector<uint8_t> written(69);
    EXPECT_EQ(core.rawVideoLutHandler.getLutDesignData(written.data()), 0);
    EXPECT_EQ(written, data);

    // Without a user LUT the design data is the default key and the video parameters.
    Quor2TestCore plain;
    TestSupport::setDistinctParameters(plain);
    // 148 = the 64-byte default key + the 84-byte parameter block.
    std::vector<uint8_t> defaults(148);
    EXPECT_EQ(plain.rawVideoLutHandler.getLutDesignData(defaults.data()), 0);
    Quor2TestCore other;
    // Setting default-key data on another core applies the parameters and installs no LUT.
    EXPECT_EQ(other.rawVideoLutHandler.setLutDesignData(defaults.data(), 148), 0);
    EXPECT_EQ(other.param(5075), plain.param(5075));
    EXPECT_FALSE(other.hasUser3dLut());

    std::vector<uint8_t> badVersion = defaults;
    // Raises the version at 64 + 4 to 2.
    writeU16(badVersion.data() + 64 + 4, 2);
    expectCicSignal([&] { other.rawVideoLutHandler.setLutDesignData(badVersion.data(), 148); }, 14,
                    "Unknown video parameter metadata version!");
    std::vector<uint8_t> badSize = defaults;
    // A size field of 80 instead of 84 is refused.
    writeU32(badSize.data() + 64, 80);
    expectCicSignal([&] { other.rawVideoLutHandler.setLutDesignData(badSize.data(), 148); }, 3,
                    "Illegal size of video parameter  metadata buffer!");
    // A length of 100 cuts the 84-byte block short.
    expectCicSignal([&] { other.rawVideoLutHandler.setLutDesignData(defaults.data(), 100); }, 3,
                    "Illegal size of video parameter  metadata buffer!");
}

TEST(Quor2RawLutAtom, ResetPutsTheLookBack)
{
    Quor2TestCore core;
    TestSupport::setDistinctParameters(core);
    TestSupport::installUserLut(core, 8);
    core.getLookFile().setLookNote("x", 1);
    ASSERT_EQ(core.getLookFile().setTargetColorSpace(5), 0);
    // Reset drops the user LUT and returns the target, the note and the video parameters to their
    // defaults.
    core.rawVideoLutHandler.reset();
    EXPECT_FALSE(core.hasUser3dLut());
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(0));
    EXPECT_EQ(core.getLookFile().getLookNoteLength(), 0u);
    EXPECT_EQ(core.param(4002), 0.5);
    EXPECT_EQ(core.param(5075), 0.0);
    EXPECT_EQ(core.param(3040), -1.5) << "the CDL is not part of this atom";
}

} // namespace
} // namespace camera_image_core
