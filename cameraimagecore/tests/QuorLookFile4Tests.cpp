/*
 * Exercises the VKX look file model and its handler. It checks setter limits on the in-memory
 * model, and round trips through Quor3LookTestCore for VKX3, three-LUT VKX4 and multicam version 7
 * files. It also checks how the reader refuses damaged headers, offsets and lengths. Damaged files
 * are made by patching single 32-bit words of a good file with putWord, usually with the CRC
 * recomputed so the reader gets past the CRC check to the field under test. Each refusal is
 * matched by signal code and exact message.
 */
#include "ExpectCicSignal.h"
#include "Quor3LookTestCore.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "lookAndTexture/cicQuorLookFile4BasicParser.h"
#include "lookAndTexture/cicQuorLookFile4Handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace camera_image_core;
using TestSupport::expectCicSignal;
using TestSupport::Quor3LookTestCore;
using TestSupport::saveLook4;

uint32_t wordAt(const std::vector<uint8_t>& file, size_t offset)
{
    // Reads the 32-bit word at a byte offset through readU32; offset + 4 must lie within the file.
    uint32_t value = 0;
    readU32(file.data() + offset, &value);
    return value;
}

void putWord(std::vector<uint8_t>& file, size_t offset, uint32_t value, bool restoreCrc = true)
{
    // With restoreCrc false the stale CRC either provokes the CRC error itself or lets several
    // patches share one later CRC update.
    writeU32(file.data() + offset, value);
    if (restoreCrc)
        storeCrc32(file.data(), file.size(), 4, 3);
}

void readLook(const std::vector<uint8_t>& file, Quor3LookTestCore& core, QuorLookFile4& lookFile)
{
    QuorLookFile4Handler::read(file.data(), file.size(), core, lookFile);
}

TEST(QuorLookFile4Model, SetterLimitsAndReset)
{
    QuorLookFile4 look;
    const uint8_t* data = nullptr;
    // Starting at 99 shows that the getter overwrites the length.
    uint32_t length = 99;
    look.setCcmIdentifier(nullptr, 0);
    look.getCcmIdentifier(data, length);
    EXPECT_EQ(length, 0U);
    // A null pointer is accepted only with length 0; with 5 it is refused with code 3.
    expectCicSignal([&] { look.setCcmIdentifier(nullptr, 5); }, 3, "CCM Identifier is nullptr!");
    // One byte longer than the design data maximum, every byte 7, so each length tried below, 1025
    // included, reads within it.
    const std::vector<uint8_t> big(kLutDesignDataMaxLength + 1, 7);
    // 1024 is the largest CCM identifier length the model takes; the refused 1025 leaves the
    // stored 1024 in place.
    look.setCcmIdentifier(big.data(), 1024);
    expectCicSignal([&] { look.setCcmIdentifier(big.data(), 1025); }, 3, "Illegal value for length of CCM Identifier!");
    look.getCcmIdentifier(data, length);
    EXPECT_EQ(length, 1024U);

    expectCicSignal([&] { look.setLutFileName(0, nullptr, 0); }, 3, "LUT filename is NULL or its length is 0!");
    look.setLutFileName(1, big.data(), 3);
    look.getLutFileName(1, data, length);
    EXPECT_EQ(length, 3U);
    // The file name field is 64 bytes wide: the three copied bytes are followed by zeros.
    EXPECT_EQ(std::vector<uint8_t>(data, data + 64), [] {
        std::vector<uint8_t> field(64, 0);
        field[0] = field[1] = field[2] = 7;
        return field;
    }());
    // Length 0 with a non-null pointer clears the name instead of failing.
    look.setLutFileName(1, big.data(), 0);
    look.getLutFileName(1, data, length);
    EXPECT_EQ(length, 0U);
    look.setLutFileName(1, big.data(), 64);
    expectCicSignal([&] { look.setLutFileName(1, big.data(), 65); }, 3,
                    "Length of the LUT filename exceeds maximal allowed length!");

    // Slot 2's key was never set, yet its length reads 64, the width of the key field rather than
    // a stored length.
    look.getLutDesignDataKey(2, data, length);
    EXPECT_EQ(length, 64U);
    expectCicSignal([&] { look.setLutDesignDataKey(2, big.data(), 65); }, 3,
                    "Illegal value for length of LUT Design Data key!");

    look.setLutDesignData(0, big.data(), kLutDesignDataMaxLength);
    // Header word 12 follows slot 0's design data length: the maximum here, then 0 after clearing
    // with null and 0.
    EXPECT_EQ(look.header()[12], kLutDesignDataMaxLength);
    expectCicSignal([&] { look.setLutDesignData(0, big.data(), kLutDesignDataMaxLength + 1); }, 3,
                    "Illegal value for length of LUT Design Data!");
    expectCicSignal([&] { look.setLutDesignData(0, nullptr, 1); }, 3,
                    "Illegal value for LUT Design Data, input size is not zero!");
    look.setLutDesignData(0, nullptr, 0);
    EXPECT_EQ(look.header()[12], 0U);

    // Reset empties every file name, puts 100 back as each slot's target colour space and returns
    // the file kind to VKX_.
    look.reset();
    for (int slot = 0; slot < kLookLutSlotCount; ++slot) {
        look.getLutFileName(slot, data, length);
        EXPECT_EQ(length, 0U);
        EXPECT_EQ(look.slot(slot).targetColorSpace, 100);
        EXPECT_EQ(std::vector<uint8_t>(data, data + 64), std::vector<uint8_t>(64, 0));
    }
    EXPECT_EQ(look.fileKind(), packMagic("VKX_"));
}

TEST(QuorLookFile4Format, FreshCoreWritesVkx3AndKeepsLog2LogWithDesignData)
{
    Quor3LookTestCore core;
    // Slot 0 gets mesh 5 and scale 4095; its cube is the 5 * 5 * 5 * 6 = 750 bytes counted at the
    // end of the file size.
    core.installLut(0, 5, 4095, 11, 100);
    core.setParamClamped(10006, 0.5);
    // 3050 is written only for multicam, so the loaded core keeps 0 for it.
    core.setParamClamped(3050, 0.25);
    QuorLookFile4 look;
    // A 40-byte identifier, which this save keeps although the three-LUT save in
    // WriterLimitsAndWrongTargetColorSpace refuses 33 bytes.
    const std::string note = "a look note longer than thirty-two bytes";
    look.setCcmIdentifier(reinterpret_cast<const uint8_t*>(note.data()), static_cast<uint32_t>(note.size()));
    const std::vector<uint8_t> design{1, 2, 3, 4, 5};
    look.setLutDesignData(0, design.data(), 5);
    look.setLutDesignDataKey(0, reinterpret_cast<const uint8_t*>("key"), 3);
    const auto file = saveLook4(core, look, false);

    // The magic is stored as a word, so its bytes run reversed: VKX3 reads as 3XKV.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "3XKV");
    EXPECT_EQ(wordAt(file, 4), 3U);
    // Items start at 1280, and two 8-byte items end at 1296, the value in word 92. The size then
    // adds the 5 design bytes, 256 bytes and the 750-byte cube.
    EXPECT_EQ(wordAt(file, 20), 1280U);
    EXPECT_EQ(wordAt(file, 24), 2U) << "10006 and 10010; 3050 only with multicam";
    EXPECT_EQ(wordAt(file, 92), 1280U + 16);
    EXPECT_EQ(file.size(), 1280U + 16 + 5 + 256 + 5 * 5 * 5 * 6);

    Quor3LookTestCore loaded;
    QuorLookFile4 again;
    readLook(file, loaded, again);
    EXPECT_EQ(loaded.lut(0).samples, core.lut(0).samples);
    EXPECT_EQ(loaded.lut(0).scale, 4095);
    EXPECT_FLOAT_EQ(static_cast<float>(loaded.param(10006)), 0.5F);
    EXPECT_EQ(loaded.param(3050), 0.0);
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    again.getLutDesignData(0, data, length);
    EXPECT_EQ(std::vector<uint8_t>(data, data + length), design);
    again.getCcmIdentifier(data, length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), note);
    EXPECT_EQ(again.fileKind(), kMagicVkx3);
}

TEST(QuorLookFile4Format, MulticamWritesVersion7WithMccSectionAndVideoAdjustments)
{
    Quor3LookTestCore core;
    core.setMulticam(1);
    // Segments are edited on a copy and written back; setSegments must return 0 before saving.
    auto segments = core.getMccController().getSegments();
    segments[2].enabled = 1;
    segments[2].hueShift = 12.5F;
    segments[4].saturation = -20.0F;
    ASSERT_EQ(core.getMccController().setSegments(segments), 0);
    core.setParamClamped(3050, 0.25);
    QuorLookFile4 look;
    const auto file = saveLook4(core, look, false);

    // Multicam gives VKX4 version 7. The three 8-byte items follow the 256-byte header and end at
    // 280 (word 96), where the MCC section begins. Word 100 counts 6 segments, and the 216
    // trailing bytes are 36 per segment.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "4XKV");
    EXPECT_EQ(wordAt(file, 4), 7U);
    EXPECT_EQ(wordAt(file, 92), 1U);
    EXPECT_EQ(wordAt(file, 24), 3U);
    EXPECT_EQ(wordAt(file, 96), 256U + 3 * 8);
    EXPECT_EQ(wordAt(file, 100), 6U);
    EXPECT_EQ(file.size(), 256U + 3 * 8 + 216);

    Quor3LookTestCore loaded;
    QuorLookFile4 again;
    readLook(file, loaded, again);
    EXPECT_FLOAT_EQ(static_cast<float>(loaded.param(3050)), 0.25F);
    const auto& read = loaded.getMccController().getSegments();
    EXPECT_EQ(read[2].enabled, 1);
    EXPECT_FLOAT_EQ(read[2].hueShift, 12.5F);
    EXPECT_FLOAT_EQ(read[4].saturation, -20.0F);

    // All 23 video-adjustment ids are stored only with multicam or all groups.
    const PipelineParameter knee(3221, ParameterGroupLook, false, "knee", 0.0, 0.0, 1.0);
    // Either flag alone admits 3221; with both false it is left out.
    EXPECT_FALSE(QuorLookFile4Handler::isStoredLookParameter(knee, false, false));
    EXPECT_TRUE(QuorLookFile4Handler::isStoredLookParameter(knee, true, false));
    EXPECT_TRUE(QuorLookFile4Handler::isStoredLookParameter(knee, false, true));
}

TEST(QuorLookFile4Format, ThreeLutsWithDesignDataRoundTrip)
{
    Quor3LookTestCore core;
    // Three slots with different meshes, scales and colour spaces. Slot 0 has mesh 3, so word 40
    // holds 3 * 3 * 3 * 6 = 162 bytes.
    core.installLut(0, 3, 1023, 11, 1);
    core.installLut(1, 4, 4095, 1, 200);
    core.installLut(2, 2, 65535, 6, 900);
    QuorLookFile4 look;
    const std::string ccm = "ccm-7";
    look.setCcmIdentifier(reinterpret_cast<const uint8_t*>(ccm.data()), 5);
    for (int slot = 0; slot < kLookLutSlotCount; ++slot) {
        const std::vector<uint8_t> design(static_cast<size_t>(10 + slot), static_cast<uint8_t>(0x40 + slot));
        look.setLutDesignData(slot, design.data(), static_cast<uint32_t>(design.size()));
        look.setLutFileName(slot, reinterpret_cast<const uint8_t*>("name.cube"), 9);
    }
    const auto file = saveLook4(core, look, false);
    // Three LUTs give version 5 in word 4 and LUT count 3 in word 28. Word 32 is 256 + 5 + 16 =
    // 277: the header, the 5-byte CCM identifier and two 8-byte items added up.
    EXPECT_EQ(wordAt(file, 4), 5U);
    EXPECT_EQ(wordAt(file, 28), 3U);
    EXPECT_EQ(wordAt(file, 32), 256U + 5 + 2 * 8);
    EXPECT_EQ(wordAt(file, 40), 27U * 6);

    bool hasLog2Log = false;
    bool hasDrts = false;
    std::vector<uint8_t> identifier;
    LookFileIntensity intensity;
    bool multicam = true;
    // The basic parser works from the buffer alone; multicam starts true to show that it is
    // overwritten with false.
    getLookFileBasicInfo(file.data(), file.size(), hasLog2Log, hasDrts, identifier, intensity, multicam);
    EXPECT_TRUE(hasLog2Log && hasDrts && intensity.found && !multicam);
    EXPECT_EQ(std::string(identifier.begin(), identifier.end()), ccm);

    Quor3LookTestCore loaded;
    QuorLookFile4 again;
    readLook(file, loaded, again);
    for (int slot = 0; slot < kLookLutSlotCount; ++slot) {
        EXPECT_EQ(loaded.lut(slot).samples, core.lut(slot).samples) << slot;
        EXPECT_EQ(loaded.lut(slot).colorSpace, core.lut(slot).colorSpace) << slot;
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        again.getLutDesignData(slot, data, length);
        EXPECT_EQ(length, static_cast<uint32_t>(10 + slot));
        again.getLutFileName(slot, data, length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "name.cube");
    }
    // After a "VKX4" file the same look is saved as "VKX4" again.
    EXPECT_EQ(saveLook4(loaded, again, false), file);
}

TEST(QuorLookFile4Format, HeaderRefusals)
{
    Quor3LookTestCore core;
    // Only slots 1 and 2 are filled, with colour spaces the writer accepts there. Without slot 0
    // the Log2Log offset must stay 0, which the "log2log offset" case breaks.
    core.installLut(1, 2, 4095, 0, 1);
    core.installLut(2, 2, 4095, 5, 1);
    QuorLookFile4 look;
    const auto good = saveLook4(core, look, false);
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        bool restoreCrc;
        int code;
        std::string message;
    };
    // With restoreCrc the reader passes the CRC check and fails on the patched field; the two CRC
    // cases keep the stale CRC. Codes are 8 for magic, 9 for version, 10 for CRC and 3 otherwise,
    // and messages are compared exactly.
    const Case cases[] = {
        {"magic", 0, packMagic("VKX5"), true, 8, "Magic word does not identify an VKX-4 file!"},
        {"version", 4, 8, true, 9, "Unknown VKX-4 version! Supported version: 7, Version in file: 8"},
        {"size", 8, 1, true, 3, "Illegal size of look file!"},
        {"flipped byte", 300, 0xDEADBEEF, false, 10, "CRC error!"},
        {"crc word", 12, 1, false, 10, "CRC error!"},
        {"ccm length", 16, 1025, true, 3, "Illegal value for length of CCM Identifier!"},
        {"lut mode", 28, 4, true, 3, "Illegal value for number of LUTs!"},
        {"log2log offset", 32, 8, true, 3, "Number of LUTs indicates no Log2Log LUT but related offset is not 0!"},
        {"drt offset", 72, 0, true, 3, "Wrong offset for DRT LUT data!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        putWord(file, c.offset, c.value, c.restoreCrc);
        QuorLookFile4 target;
        expectCicSignal([&] { readLook(file, core, target); }, c.code, c.message.c_str());
    }
    auto mccWithoutMulticam = good;
    // Version 7 is written with a stale CRC, and the next putWord's CRC update covers both
    // patches. The resulting non-multicam file with an MCC count of 6 is refused.
    putWord(mccWithoutMulticam, 4, 7, false);
    putWord(mccWithoutMulticam, 100, 6);
    expectCicSignal([&] { readLook(mccWithoutMulticam, core, look); }, 3,
                    "Erroneous combination of multicam mode and MCC parameter fields!");
    auto vkx3 = good;
    // With the VKX3 magic, word 100 set to 2 is refused as a LUT count not allowed below version
    // 5.
    putWord(vkx3, 0, kMagicVkx3, false);
    putWord(vkx3, 100, 2);
    expectCicSignal([&] { readLook(vkx3, core, look); }, 3,
                    "Number of LUTs is not supported for file versions below 5!");
    expectCicSignal([&] { QuorLookFile4Handler::read(nullptr, 300, core, look); }, 3, "Look file buffer is nullptr!");
    // 255 bytes is one short of the 256-byte header.
    expectCicSignal([&] { QuorLookFile4Handler::read(good.data(), 255, core, look); }, 3,
                    "Illegal size of look file buffer!");
}

TEST(QuorLookFile4Format, MccFieldsAndShortSegmentCount)
{
    Quor3LookTestCore core;
    core.setMulticam(1);
    QuorLookFile4 look;
    auto file = saveLook4(core, look, false);
    auto noCount = file;
    // A multicam file with its segment count cleared to 0 is refused.
    putWord(noCount, 100, 0);
    expectCicSignal([&] { readLook(noCount, core, look); }, 3, "Erroneous combination of MCC parameter fields!");
    auto three = file;
    // A count of 3 is accepted. Segments 3 to 5, beyond the count, take defaults: their own index,
    // disabled, hue 0, width 60 and luma 0.
    putWord(three, 100, 3);
    Quor3LookTestCore loaded;
    readLook(three, loaded, look);
    const auto& segments = loaded.getMccController().getSegments();
    for (uint64_t i = 3; i < 6; ++i) {
        EXPECT_EQ(segments[i].segment, i);
        EXPECT_EQ(segments[i].enabled, 0);
        EXPECT_EQ(segments[i].hue, 0.0F);
        EXPECT_EQ(segments[i].width, 60.0F);
        EXPECT_EQ(segments[i].luma, 0.0F);
    }
    auto version6 = file;
    // Version 6 with the same MCC fields reads as well.
    putWord(version6, 4, 6);
    EXPECT_NO_THROW(readLook(version6, loaded, look));
}

TEST(QuorLookFile4Format, WriterLimitsAndWrongTargetColorSpace)
{
    Quor3LookTestCore core;
    // Both slots get colour space 5. Slot 1 refuses it, and the failed write sets size from its
    // starting 1 to 0.
    core.installLut(1, 2, 4095, 5, 1);
    core.installLut(2, 2, 4095, 5, 1);
    QuorLookFile4 look;
    std::vector<uint8_t> buffer(kLookFileBufferSize);
    size_t size = 1;
    expectCicSignal([&] { QuorLookFile4Handler::write(core, look, buffer.data(), size, false); }, 3,
                    "Unsupported target color space for LUT!");
    EXPECT_EQ(size, 0U);

    // With slot 1 back at 0 the write gets as far as the identifier, where 33 bytes exceed the
    // 32-byte limit.
    core.installLut(1, 2, 4095, 0, 1);
    const std::string ccm(33, 'c');
    look.setCcmIdentifier(reinterpret_cast<const uint8_t*>(ccm.data()), 33);
    expectCicSignal([&] { QuorLookFile4Handler::write(core, look, buffer.data(), size, false); }, 3,
                    "Illegal length of CCM Identifier set by user! Maximum is 32 bytes.");
    look.setCcmIdentifier(nullptr, 0);
    auto file = saveLook4(core, look, false);
    // The PQ name in the SDR slot.
    const char* pq = core.getColorSpaces().getColorSpaceName(5);
    // Word 52 holds slot 1's block offset. The block begins with a 4-byte name length and a
    // 64-byte name field, both rewritten here under one CRC update.
    const uint32_t block = wordAt(file, 52);
    putWord(file, block, static_cast<uint32_t>(std::strlen(pq)), false);
    std::memset(file.data() + block + 4, 0, 64);
    std::memcpy(file.data() + block + 4, pq, std::strlen(pq));
    storeCrc32(file.data(), file.size(), 4, 3);
    expectCicSignal([&] { readLook(file, core, look); }, 3, "File contains invalid target color space name for LUT!");
}

TEST(QuorLookFile4Format, OffsetsAndLengthsOutsideTheFileAreRefused)
{
    Quor3LookTestCore core;
    core.installLut(0, 2, 4095, 11, 1);
    core.installLut(1, 2, 4095, 0, 1);
    core.installLut(2, 2, 4095, 5, 1);
    QuorLookFile4 look;
    const std::vector<uint8_t> design(8, 1);
    look.setLutDesignData(2, design.data(), 8);
    const auto good = saveLook4(core, look, false);
    const char* overrun = "Illegal offset or length of a look file section!";
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // Values are picked so 32-bit offset and length arithmetic wraps or runs past the end. For
    // example, 0x20000000 items of 8 bytes make 2^32, and 0xFFFFFFF8 plus 8 wraps to 0. The
    // maximum plus one fails the design-length limit instead of the range check.
    const Case cases[] = {
        {"ccm length", 16, 1024, overrun},
        {"item offset", 20, 0xFFFFFFF8U, overrun},
        {"item count", 24, 0x20000000U, overrun},
        {"log2log block", 32, 0xFFFFFF00U, overrun},
        {"log2log data", 36, static_cast<uint32_t>(good.size()) - 8, overrun},
        {"hdr design offset", 84, 0xFFFFFFFFU, overrun},
        {"hdr design length", 88, 4096, overrun},
        {"hdr design length above maximum", 88, kLutDesignDataMaxLength + 1,
         "Illegal value for length of LUT Design Data!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        putWord(file, c.offset, c.value);
        expectCicSignal([&] { readLook(file, core, look); }, 3, c.message);
    }
    auto mesh = good;
    // The mesh-point word sits 68 bytes into the Log2Log block, after the 4-byte length and the
    // 64-byte name; 66 is refused.
    putWord(mesh, wordAt(good, 32) + 68, 66);
    expectCicSignal([&] { readLook(mesh, core, look); }, 3, "Illegal number of mesh points for LUT!");
    EXPECT_TRUE(look.items().empty()) << "a failed read leaves the model reset";
}

// The operations named after a slot reach that slot and no other.
TEST(QuorLookFile4, SlotNamedOperationsReachTheirSlot)
{
    // Slot 1 is the SDR DRT, slot 2 the HDR DRT and slot 0 Log2Log. Each getter is checked on its
    // own slot and, for an unset one, for an empty result.
    QuorLookFile4 look;
    const uint8_t name[] = {'s', 'd', 'r'};
    look.setLutFileNameSdrDrt(name, 3);
    const uint8_t key[] = {'k'};
    look.setLutDesignDataKeyHdrDrt(key, 1);
    const uint8_t design[64] = {7};
    look.setLutDesignDataLog2Log(design, 64);

    const uint8_t* data = nullptr;
    uint32_t length = 0;
    look.getLutFileName(1, data, length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(0, std::memcmp(data, name, 3));
    look.getLutFileNameLog2Log(data, length);
    EXPECT_EQ(length, 0u);
    look.getLutDesignDataKey(2, data, length);
    EXPECT_EQ(data[0], 'k');
    look.getLutDesignDataKeySdrDrt(data, length);
    EXPECT_EQ(data[0], 0);
    look.getLutDesignData(0, data, length);
    EXPECT_EQ(length, 64u);
    look.getLutDesignDataHdrDrt(data, length);
    EXPECT_EQ(length, 0u);
}

} // namespace
