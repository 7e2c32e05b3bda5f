/*
 * Exercises the look file of a Quor2TestCore end to end: a look built by makeLook is saved through
 * TestSupport::saveLook, its header is checked field by field at fixed offsets, and the file is
 * loaded into a fresh core whose state is compared with the source. The header holds the magic
 * word, the version, a CRC over everything from byte 12, the parameter and LUT offsets, the text
 * lengths, the design data key at 36 and the target colour space name at 1344, and eight-byte
 * parameter entries start at 1408. Malformed files are made by editing a valid save and re-sealing
 * its CRC. The tests then assert the CicSignal code and message that loading raises, and the state
 * it leaves behind.
 */
#include "ExpectCicSignal.h"
#include "Quor2TestCore.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "lookAndTexture/cicQuor2LookFile.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"
#include "lookAndTexture/cicQuor2MetaDataKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace camera_image_core {
namespace {

using TestSupport::expectCicSignal;
using TestSupport::Quor2TestCore;

// Used to predict file sizes: each parameter takes eight bytes, so a look without a LUT is 1408 +
// 8 * 29 = 1640 bytes.
constexpr uint32_t kLookParameterCount = 29; // 19 video and 10 CDL parameters (group 1)
// A save with the processing flag writes only these parameters, giving 1408 + 8 * 2 = 1424 bytes.
constexpr uint32_t kProcessingParameterCount = 2;
constexpr char kSizeMessage[] = "Illegal size of look file!";

// Reads a 32-bit field with the same codec the look file is written with; offset + 4 must stay
// within the file.
uint32_t u32At(const std::vector<uint8_t>& file, size_t offset)
{
    uint32_t value = 0;
    readU32(file.data() + offset, &value);
    return value;
}

uint16_t u16At(const std::vector<uint8_t>& file, size_t offset)
{
    uint16_t value = 0;
    readU16(file.data() + offset, &value);
    return value;
}

// Patches a field in place; the CRC at offset 8 is stale until restoreCrc runs.
void putU32(std::vector<uint8_t>& file, size_t offset, uint32_t value)
{
    writeU32(file.data() + offset, value);
}

// Recomputes the CRC stored at offset 8 over every byte from 12 to the end, so an edited file
// fails on the check it targets rather than on the CRC; the file must hold at least 12 bytes.
void restoreCrc(std::vector<uint8_t>& file)
{
    putU32(file, 8, crc32(file.data() + 12, file.size() - 12));
}

void load(Quor2TestCore& core, const std::vector<uint8_t>& file)
{
    core.getLookFile().load(file.data(), file.size());
}

// Fetches node 10, which holds the user LUT, at 33 mesh points, interleaved, at full 16-bit scale:
// 3 * 33^3 = 107811 values.
std::vector<uint16_t> userLutOf(const Quor2TestCore& core)
{
    std::vector<uint16_t> lut(3 * 33 * 33 * 33);
    EXPECT_EQ(core.get3dLut(10, 33, lut.data(), LutOrderInterleaved, 0xFFFF), 0);
    return lut;
}

// A look with distinct parameters, a file name, a note and target colour space 3.
void makeLook(Quor2TestCore& core)
{
    TestSupport::setDistinctParameters(core);
    Quor2LookFile& look = core.getLookFile();
    look.setLutFileName("grade.cube", 10);
    look.setLookNote("warm evening", 12);
    ASSERT_EQ(look.setTargetColorSpace(3), 0);
}

// Each parameter is compared with the source value rounded through float, matching what a save and
// reload yields, so an exact comparison with the double would fail for values float cannot hold.
void expectSameLook(Quor2TestCore& loaded, Quor2TestCore& saved)
{
    for (const unsigned id : kVideoParameterIds) {
        EXPECT_EQ(loaded.param(id), static_cast<double>(static_cast<float>(saved.param(id)))) << id;
    }
    for (const unsigned id : kCdlParameterIds) {
        EXPECT_EQ(loaded.param(id), static_cast<double>(static_cast<float>(saved.param(id)))) << id;
    }
    EXPECT_STREQ(loaded.getLookFile().getLutFileName(), saved.getLookFile().getLutFileName());
    EXPECT_STREQ(loaded.getLookFile().getLookNote(), saved.getLookFile().getLookNote());
    EXPECT_STREQ(loaded.getLookFile().getTargetColorSpaceName(), saved.getLookFile().getTargetColorSpaceName());
}

TEST(Quor2LookFile, WithoutLutTheFileIs1408Plus8NBytesWithTheDefaultKeyAndLoadsBack)
{
    Quor2TestCore core;
    makeLook(core);
    const std::vector<uint8_t> file = TestSupport::saveLook(core);

    // Without a LUT the file is the 1408-byte fixed part plus the parameters: 1408 + 8 * 29 = 1640
    // bytes.
    ASSERT_EQ(file.size(), 1408u + 8 * kLookParameterCount);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "KOLQ");
    EXPECT_EQ(u32At(file, 4), 3u);
    // The CRC covers bytes 12 to the end, so it guards offsets, sizes and contents but not the
    // magic, the version or itself.
    EXPECT_EQ(u32At(file, 8), crc32(file.data() + 12, file.size() - 12));
    EXPECT_EQ(u32At(file, 12), 1408u);
    EXPECT_EQ(u32At(file, 16), kLookParameterCount);
    // With no LUT the LUT offset still points just past the parameters, and the mesh size at 24 is
    // zero.
    EXPECT_EQ(u32At(file, 20), 1408u + 8 * kLookParameterCount);
    EXPECT_EQ(u32At(file, 24), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 36)), kDefaultDesignDataKey);
    // No design data: the offset at 100 and the size at 104 stay zero while the default key fills
    // the key field at 36.
    EXPECT_EQ(u32At(file, 100), 0u);
    EXPECT_EQ(u32At(file, 104), 0u);
    // The target colour space is stored by its name at 1344, not by index.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 1344)), core.getColorSpace(3)->getName());
    EXPECT_EQ(u32At(file, 1408), 4002u); // the first look parameter in registry order

    Quor2TestCore loaded;
    load(loaded, file);
    expectSameLook(loaded, core);
    EXPECT_EQ(loaded.getLookFile().getTargetColorSpaceInfo(), loaded.getColorSpace(3));
    EXPECT_FALSE(loaded.hasUser3dLut());
    // Loading resets the look exactly once.
    EXPECT_EQ(loaded.resetLookCount(), 1);

    const std::vector<uint8_t> processing = TestSupport::saveLook(core, true);
    EXPECT_EQ(processing.size(), 1408u + 8 * kProcessingParameterCount);
    EXPECT_EQ(u32At(processing, 1408), Quor2TestCore::kProcessingParameterIds[0]);
}

TEST(Quor2LookFile, WithLutTheFileIs217030Plus8NPlusDBytesAndLoadsBack)
{
    Quor2TestCore core;
    makeLook(core);
    TestSupport::installUserLut(core, 7);
    const std::vector<uint8_t> design = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string key = "org.example.lutdesigner";
    ASSERT_EQ(core.setUserLutDesignDataKey(reinterpret_cast<const uint8_t*>(key.data()), 23), 0);
    ASSERT_EQ(core.setUserLutDesignData(design.data(), static_cast<uint32_t>(design.size())), 0);
    const std::vector<uint8_t> file = TestSupport::saveLook(core);

    // The LUT follows the parameters, and its table is 3 * 33^3 two-byte values, 215622 bytes. So
    // the design data starts at lutOffset + 215622, and the file is 1408 + 215622 = 217030 bytes
    // plus the parameters and the design data.
    const uint32_t lutOffset = 1408 + 8 * kLookParameterCount;
    ASSERT_EQ(file.size(), 217030u + 8 * kLookParameterCount + design.size());
    EXPECT_EQ(u32At(file, 20), lutOffset);
    EXPECT_EQ(u32At(file, 24), 33u);
    EXPECT_EQ(u32At(file, 100), lutOffset + 215622);
    EXPECT_EQ(u32At(file, 104), design.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 36)), key);
    // The second table value at lutOffset + 2 equals makeUserLut's second entry, so the table is
    // written as 16-bit values in that order.
    EXPECT_EQ(u16At(file, lutOffset + 2), TestSupport::makeUserLut(7)[1]);

    Quor2TestCore loaded;
    load(loaded, file);
    expectSameLook(loaded, core);
    ASSERT_TRUE(loaded.hasUser3dLut());
    EXPECT_EQ(userLutOf(loaded), TestSupport::makeUserLut(7));
    Quor2LookFile& look = loaded.getLookFile();
    ASSERT_EQ(look.getLutDesignDataSize(), design.size());
    EXPECT_EQ(std::vector<uint8_t>(look.getLutDesignData(), look.getLutDesignData() + design.size()), design);
    uint16_t keyLength = 0;
    const uint8_t* storedKey = look.getLutDesignDataKey(keyLength);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(storedKey), keyLength), key);
}

TEST(Quor2LookFile, DesignDataOutlivesTheBuffersItCameFrom)
{
    Quor2TestCore core;
    TestSupport::installUserLut(core, 3);
    auto given = std::make_unique<std::vector<uint8_t>>(300, uint8_t{0xA5});
    ASSERT_EQ(core.setUserLutDesignData(given->data(), 300), 0);
    // Frees the buffer that was passed in; the later save still writes its 300 bytes of 0xA5, so
    // the core kept its own copy.
    given.reset();
    const std::vector<uint8_t> saved = TestSupport::saveLook(core);
    ASSERT_EQ(saved.size(), 217030u + 8 * kLookParameterCount + 300);
    EXPECT_EQ(saved.back(), 0xA5);

    Quor2TestCore loaded;
    auto file = std::make_unique<std::vector<uint8_t>>(saved);
    load(loaded, *file);
    // Frees the loaded buffer before the look file is queried, so the design data must be held by
    // the look file itself.
    file.reset();
    const Quor2LookFile& look = loaded.getLookFile();
    ASSERT_EQ(look.getLutDesignDataSize(), 300u);
    EXPECT_EQ(look.getLutDesignData()[299], 0xA5);
}

TEST(Quor2LookFile, ACrcMismatchIsReportedAfterTheContentsWereApplied)
{
    Quor2TestCore core;
    makeLook(core);
    TestSupport::installUserLut(core, 11);
    std::vector<uint8_t> file = TestSupport::saveLook(core);
    // Flips one CRC bit and leaves the contents intact, so the load applies everything and only
    // then signals code 10.
    file[8] ^= 0x01;

    Quor2TestCore loaded;
    expectCicSignal([&] { load(loaded, file); }, 10, "The CRC value does not match!");
    expectSameLook(loaded, core);
    EXPECT_TRUE(loaded.hasUser3dLut());
    EXPECT_EQ(loaded.getLookFile().getTargetColorSpaceInfo(), loaded.getColorSpace(3));
}

// One malformed-file case: how to corrupt a valid save, and the code and message loading must
// raise.
struct Refusal {
    const char* behaviour;
    std::function<void(std::vector<uint8_t>&)> change;
    int code;
    const char* message;
    bool leavesLookReset = true; // false: the failure comes after the file's texts were taken
};

TEST(Quor2LookFile, RefusesMalformedFilesAndLeavesTheLookReset)
{
    const Refusal kRefusals[] = {
        {"a buffer shorter than the header", [](auto& f) { f.resize(255); }, 3, "Illegal size of look file buffer!"},
        {"another magic", [](auto& f) { f[3] = 'X'; }, 8, "The magic word does not match!"},
        {"version 1", [](auto& f) { putU32(f, 4, 1); }, 17, "This version is no longer supported!"},
        {"version 4", [](auto& f) { putU32(f, 4, 4); }, 9, "Unknown look file version!"},
        {"a file name of 65", [](auto& f) { writeU16(f.data() + 30, 65); }, 3,
         "Illegal value for length of the lut file name!"},
        {"a note of 1025", [](auto& f) { writeU16(f.data() + 32, 1025); }, 3, "Illegal value for length of look note!"},
        {"another parameter offset", [](auto& f) { putU32(f, 12, 1400); }, 3, "Illegal value for parameter offset!"},
        {"a LUT offset not after the parameters", [](auto& f) { putU32(f, 20, u32At(f, 20) + 8); }, 3,
         "Illegal value for 3d lut offset!"},
        {"one byte more", [](auto& f) { f.push_back(0); }, 3, kSizeMessage},
        {"a parameter count whose 8N wraps 32 bits",
         [](auto& f) {
             // Keeps only the 1408-byte fixed part and sets a count of 0x20000000, whose 8 * N is
             // 2^32 and wraps to 0 in 32 bits; the load must still report the size error.
             f.resize(1408);
             putU32(f, 16, 0x20000000);
             putU32(f, 20, 0);
         },
         3, kSizeMessage},
        {"a mesh whose 6M^3 wraps 32 bits",
         [](auto& f) {
             // No parameters and a mesh of 2048 at offset 24: 6 * 2048^3 = 3 * 2^34 wraps to 0 in
             // 32 bits, matching the empty tail, yet the size message is expected.
             f.resize(1408);
             putU32(f, 16, 0);
             putU32(f, 20, 1408);
             putU32(f, 24, 2048);
         },
         3, kSizeMessage},
        {"design data not after the parameters",
         [](auto& f) {
             // Adds four bytes and points four bytes of design data at 1408, inside the parameter
             // block instead of after it.
             f.resize(f.size() + 4);
             putU32(f, 104, 4);
             putU32(f, 100, 1408);
         },
         3, "Illegal value for lut design data offset!"},
        {"an unknown target colour space", [](auto& f) { f[1344] ^= 0x20; }, 15,
         "Unknown target color space name! Please convert file in Vyx (version >= 1.7) by loading and saving again",
         false},
    };
    Quor2TestCore source;
    makeLook(source);
    // Every case starts from this valid save of makeLook's look.
    const std::vector<uint8_t> valid = TestSupport::saveLook(source);
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.behaviour);
        std::vector<uint8_t> file = valid;
        refusal.change(file);
        // The CRC is re-sealed whenever its field still exists, so each case reaches the check it
        // targets.
        if (file.size() >= 12) {
            restoreCrc(file);
        }
        Quor2TestCore core;
        // A note set beforehand shows whether the load reset the look: a reset leaves length 0,
        // while the colour space failure comes after the file's 12-byte note was taken.
        core.getLookFile().setLookNote("before", 6);
        expectCicSignal([&] { load(core, file); }, refusal.code, refusal.message);
        EXPECT_EQ(core.getLookFile().getLookNoteLength(), refusal.leavesLookReset ? 0u : 12u);
        // 4002 keeps its default 0.5 in every case, so no refused file has applied its parameters.
        EXPECT_EQ(core.param(4002), 0.5) << "parameters are applied last";
    }
}

TEST(Quor2LookFile, AcceptsVersionsZeroAndTwoLikeThree)
{
    Quor2TestCore source;
    makeLook(source);
    // Versions 0 and 2 load with the same layout as the version-3 save, while the refusal cases
    // show 1 and 4 refused.
    for (const uint32_t version : {0u, 2u}) {
        std::vector<uint8_t> file = TestSupport::saveLook(source);
        putU32(file, 4, version);
        restoreCrc(file);
        Quor2TestCore core;
        load(core, file);
        expectSameLook(core, source);
    }
}

TEST(Quor2LookFile, TheKeyIsScannedWithinItsFieldAndTheNameLengthFollowsTheMatchedName)
{
    Quor2TestCore source;
    TestSupport::installUserLut(source, 5);
    std::vector<uint8_t> file = TestSupport::saveLook(source);
    // Fills the whole 64-byte key field from 36 to 100 with no zero byte, and the nonzero design
    // data offset at 100 supplies no terminator either; the key length must come out as the field
    // width, 64.
    std::memset(file.data() + 36, 'k', 64);
    putU32(file, 100, 0x01010101); // no terminator after the key field; no design data
    // A bogus target name length of 999: the loaded length comes from the colour space the name
    // matched, and the resave writes that length followed by a terminator.
    writeU16(file.data() + 34, 999);
    restoreCrc(file);

    Quor2TestCore core;
    load(core, file);
    uint16_t keyLength = 0;
    core.getLookFile().getLutDesignDataKey(keyLength);
    EXPECT_EQ(keyLength, 64u);
    const uint16_t nameLength = static_cast<uint16_t>(core.getColorSpace(0)->getNameLength());
    EXPECT_EQ(core.getLookFile().getTargetColorSpaceNameLength(), nameLength);
    const std::vector<uint8_t> again = TestSupport::saveLook(core);
    EXPECT_EQ(u16At(again, 34), nameLength);
    EXPECT_EQ(again[1344 + nameLength], 0);
}

TEST(Quor2LookFile, ATargetWhoseNameExtendsAnotherComesBackAsItself)
{
    Quor2TestCore source;
    ASSERT_EQ(source.getLookFile().setTargetColorSpace(15), 0); // its name begins with that of 5
    Quor2TestCore core;
    load(core, TestSupport::saveLook(source));
    // The name must match as a whole; a prefix match would stop at colour space 5.
    EXPECT_EQ(core.getLookFile().getTargetColorSpaceInfo(), core.getColorSpace(15));
}

TEST(Quor2LookFile, SetterLimitsAndTargetIndices)
{
    Quor2TestCore core;
    Quor2LookFile& look = core.getLookFile();
    // 1025 characters covers every limit tried below: 64 for the file name and the key, 1024 for
    // the note.
    const std::string text(1025, 'n');
    expectCicSignal([&] { look.setLutFileName(text.c_str(), 65); }, 3,
                    "Length of the lut file name exceed maximal allowed length!");
    expectCicSignal([&] { look.setLutFileName(nullptr, 3); }, 3,
                    "Lut file name is NULL. Illegal value for length of the lut file name!");
    expectCicSignal([&] { look.setLookNote(text.c_str(), 1025); }, 3, "Illegal value for length of look note!");
    expectCicSignal([&] { look.setLookNote(nullptr, 3); }, 3,
                    "Look note is NULL. Illegal value for length of the look note!");
    expectCicSignal([&] { look.setLutDesignData(nullptr, 3); }, 3,
                    "Illegal value for lut design data, input size is not zero!");
    expectCicSignal([&] { look.setLutDesignDataKey(reinterpret_cast<const uint8_t*>(text.data()), 65); }, 3,
                    "Illegal value for length of lut design data key!");
    // Exactly 64 characters is accepted at the file name limit.
    look.setLutFileName(text.c_str(), 64);
    EXPECT_EQ(std::string(look.getLutFileName()), text.substr(0, 64));

    // Indices 100, 7 and 12 are refused with code 3 and leave the target at colour space 0, while
    // 9 is accepted.
    EXPECT_EQ(look.setTargetColorSpace(100), 3);
    EXPECT_EQ(look.setTargetColorSpace(7), 3);
    EXPECT_EQ(look.setTargetColorSpace(12), 3);
    EXPECT_EQ(look.getTargetColorSpaceInfo(), core.getColorSpace(0));
    EXPECT_EQ(look.setTargetColorSpace(9), 0);
    EXPECT_EQ(core.getTargetColorSpace(), core.getColorSpace(9));
    // A nonzero target makes the look file info atom use version 2.
    EXPECT_EQ(core.lookFileInfoHandler.getVersion(), 2u);
}

TEST(Quor2LookFile, SavingRefusesALookLargerThanTheLargestFile)
{
    Quor2TestCore core;
    // Design data as large as kMaximumFileSize leaves no room for the rest of the file, so saving
    // must fail and leave the size at 0.
    const std::vector<uint8_t> design(Quor2LookFile::kMaximumFileSize, 1);
    core.getLookFile().setLutDesignData(design.data(), static_cast<uint32_t>(design.size()));
    std::vector<uint8_t> out(Quor2LookFile::kMaximumFileSize);
    unsigned long size = 0;
    expectCicSignal([&] { core.getLookFile().save(out.data(), size, false); }, 3, kSizeMessage);
    EXPECT_EQ(size, 0u);
}

TEST(Quor2LookFile, StaticQueriesOfAFilesBeginning)
{
    Quor2TestCore core;
    TestSupport::installUserLut(core, 1);
    core.getLookFile().setFeatureFlags(0x0102);
    const std::vector<uint8_t> file = TestSupport::saveLook(core);

    unsigned size = 0;
    // A 256-byte header is enough for feature queries, while reaching the target colour space name
    // takes the first 1408 bytes.
    EXPECT_EQ(Quor2LookFile::getLookFileHeaderSize(size), 0);
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(Quor2LookFile::getTargetColorSpaceBufferSize(size), 0);
    EXPECT_EQ(size, 1408u);
    const char* name = nullptr;
    uint16_t length = 0;
    EXPECT_EQ(Quor2LookFile::getTargetColorSpace(file.data(), name, length), 0);
    EXPECT_EQ(std::string(name, length), core.getColorSpace(0)->getName());
    uint32_t value = 0;
    EXPECT_EQ(Quor2LookFile::getLookFileFeatures(file.data(), LookFileFeatureHas3dLut, value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(Quor2LookFile::getLookFileFeatures(file.data(), LookFileFeatureFlags, value), 0);
    EXPECT_EQ(value, 0x0102u);
    // Feature 3 is not a known query and yields code 16.
    EXPECT_EQ(Quor2LookFile::getLookFileFeatures(file.data(), static_cast<LookFileFeature>(3), value), 16);
}

} // namespace
} // namespace camera_image_core
