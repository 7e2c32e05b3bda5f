/*
 * Tests the texture file model and handler with Quor3TextureTestCore. Covered are setter limits
 * and reset, a TXQ2 round trip with every header word checked, and a hand-built KVQ1 version 3
 * file read and saved again as TXQ2. Refusals are covered too: damaged headers, unsupported
 * filterbank IDs, a missing noise model, an output buffer overrun and out-of-range offsets.
 * Damaged files come from patching single words with putWord, normally with the CRC recomputed so
 * the reader reaches the patched field.
 */
#include "ExpectCicSignal.h"
#include "Quor3TextureTestCore.h"

#include "encoding/cicByteCodecs.h"
#include "encoding/cicCrc32.h"
#include "lookAndTexture/cicQuorTextureFileHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace camera_image_core;
using namespace camera_image_core::txq;
using TestSupport::expectCicSignal;
using TestSupport::Quor3TextureTestCore;

uint32_t wordAt(const std::vector<uint8_t>& file, size_t offset)
{
    uint32_t value = 0;
    readU32(file.data() + offset, &value);
    return value;
}

void putWord(std::vector<uint8_t>& file, size_t offset, uint32_t value, bool restoreCrc = true)
{
    // With restoreCrc false the CRC stays stale, either to provoke the CRC error or so several
    // patches share one later update.
    writeU32(file.data() + offset, value);
    if (restoreCrc)
        storeCrc32(file.data(), file.size(), 4, 3);
}

std::vector<uint8_t> saveTexture(Quor3TextureTestCore& core, QuorTextureFile& model, bool allGroups)
{
    // The writer fills a kTextureFileBufferSize buffer, which is trimmed to the size it reports.
    std::vector<uint8_t> buffer(kTextureFileBufferSize);
    size_t size = 0;
    QuorTextureFileHandler::write(core, model, buffer.data(), size, allGroups);
    buffer.resize(size);
    return buffer;
}

void readTexture(const std::vector<uint8_t>& file, Quor3TextureTestCore& core, QuorTextureFile& model,
                 bool skipCheck = false)
{
    // skipCheck true lets a file with unsupported filterbank IDs be read and applied instead of
    // refused with code 31.
    QuorTextureFileHandler::read(file.data(), file.size(), core, model, skipCheck);
}

// A "KVQ1" version 3 file: two items, a note, the matrix, the two luma IDs, one renoiser and two AFA sets.
std::vector<uint8_t> kvq1Fixture()
{
    // The size adds up as: the 256-byte header, two 8-byte items, a 1024-byte note area, nine
    // 4-byte matrix floats, one 12-byte renoiser set and two 12-byte AFA sets.
    std::vector<uint8_t> file(256 + 16 + 1024 + 36 + 12 + 24, 0);
    uint8_t* p = file.data();
    writeU32(p, packMagic("KVQ1"));
    writeU32(p + 4, 3);
    writeU32(p + 8, static_cast<uint32_t>(file.size()));
    writeU32(p + 16, 256);
    writeU32(p + 20, 2);
    // Each write helper returns the position after what it wrote, so the chain lays out item 1202
    // = 2.0 and then item 1201 = 4.0 at byte 256.
    writeF32(writeU32(writeF32(writeU32(p + 256, 1202), 2.0F), 1201), 4.0F);
    writeU32(p + 24, 272);
    // The note length is a 16-bit field at 28, and the matrix offset follows at 30.
    writeU16(p + 28, 4);
    std::memcpy(p + 272, "kvq!", 4);
    writeU32(p + 30, 272 + 1024);
    for (int k = 0; k < 9; ++k)
        writeF32(p + 272 + 1024 + 4 * k, static_cast<float>(k));
    // The texture luma ID goes at 34 and the smooth luma ID 64 bytes on at 98; no chroma IDs are
    // written.
    std::memcpy(p + 34, "tl2", 3);
    std::memcpy(p + 98, "sl2", 3);
    // Word 162 holds the noise model version, 9, which the model reports after reading.
    writeU32(p + 162, 9);
    const uint32_t sets = 272 + 1024 + 36;
    writeU32(p + 166, sets);
    writeU16(p + 170, 1);
    writeU32(p + 172, sets + 12);
    writeU16(p + 176, 2);
    // Nine floats: 0.5, 1.0, ... 4.5. The renoiser set is the first three, and the AFA sets start
    // 12 bytes on, so AFA set 1 is 3.5, 4.0, 4.5.
    for (int k = 0; k < 9; ++k)
        writeF32(p + sets + 4 * k, 0.5F * static_cast<float>(k + 1));
    storeCrc32(file.data(), file.size(), 4, 3);
    return file;
}

TEST(QuorTextureFileModel, ResetStateAndSetterLimits)
{
    QuorTextureFile model;
    const uint8_t* data = nullptr;
    uint32_t length = 9;
    // A fresh model has no note and a TXQ2 version 2 header.
    EXPECT_EQ(model.getTextureNote(data, length), 0U);
    EXPECT_EQ(model.header()[0], packMagic("TXQ2"));
    EXPECT_EQ(model.header()[1], 2U);
    EXPECT_EQ(model.getFilterbankIdString(TextureFilterbankSmoothChroma), "");

    model.setFilterbankId(TextureFilterbankSmoothChroma, std::string("abc"));
    const uint8_t* field = nullptr;
    model.getFilterbankId(TextureFilterbankSmoothChroma, field);
    EXPECT_EQ(model.getFilterbankIdString(TextureFilterbankSmoothChroma), "abc");
    // A short ID is zero-padded to the 64-byte field; 64 characters fit exactly and 65 are
    // refused.
    EXPECT_EQ(std::vector<uint8_t>(field + 3, field + 64), std::vector<uint8_t>(61, 0));
    const std::string full(64, 'x');
    model.setFilterbankId(TextureFilterbankTextureLuma, full);
    EXPECT_EQ(model.getFilterbankIdString(TextureFilterbankTextureLuma), full);
    expectCicSignal([&] { model.setFilterbankId(TextureFilterbankTextureLuma, full + "y"); }, 3,
                    "Illegal value for length of Filterbank ID!");
    expectCicSignal([&] { model.setFilterbankId(TextureFilterbankTextureLuma, nullptr, 1); }, 3,
                    "Filterbank ID is nullptr!");

    double sets[33];
    for (int k = 0; k < 33; ++k)
        sets[k] = k + 1;
    // Shrinking from 7 sets to 3 clears the sets beyond the count: afa[2][2] is the ninth value,
    // 9, while afa[3] reads 0. Eleven sets are refused and the count stays 3.
    model.setIdealNoiseLutAfaParams(sets, 7);
    model.setIdealNoiseLutAfaParams(sets, 3);
    uint32_t count = 0;
    const IdealNoiseSets& afa = model.getIdealNoiseLutAfaParams(count);
    EXPECT_EQ(count, 3U);
    EXPECT_EQ(afa[2][2], 9.0);
    EXPECT_EQ(afa[3][0], 0.0);
    expectCicSignal([&] { model.setIdealNoiseLutAfaParams(sets, 11); }, 3,
                    "Number of paramters set for Ideal Noise LUT AFA exceeds maximum!");
    expectCicSignal([&] { model.setIdealNoiseLutRenoiserParams(sets, 11); }, 3,
                    "Number of parameters set for Ideal Noise LUT Renoiser exceeds maximum!");
    model.getIdealNoiseLutAfaParams(count);
    EXPECT_EQ(count, 3U);

    // Null with length 0 is accepted as an empty note; 1025 bytes are one more than the note may
    // hold.
    model.setTextureNote(nullptr, 0);
    expectCicSignal([&] { model.setTextureNote(nullptr, 1); }, 3, "Texture Note is nullptr!");
    const std::vector<uint8_t> big(1025, 1);
    expectCicSignal([&] { model.setTextureNote(big.data(), 1025); }, 3, "Illegal value for length of Texture Note!");
    model.reset();
    EXPECT_EQ(model.getFilterbankIdString(TextureFilterbankTextureLuma), "");
    model.getIdealNoiseLutAfaParams(count);
    EXPECT_EQ(count, 0U);
}

TEST(QuorTextureFileFormat, Txq2RoundTripWithSizeFormulaAndOffsets)
{
    Quor3TextureTestCore core;
    // 1.5 lies within 0 to 9, so it is stored and read back unchanged.
    core.setParamClamped(1202, 1.5);
    QuorTextureFile model;
    model.setTextureNote(reinterpret_cast<const uint8_t*>("note"), 4);
    const double sets[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Renoiser sets take values 1 to 6 and AFA sets 7 to 15, so AFA set 2 ends with 15.
    model.setIdealNoiseLutRenoiserParams(sets, 2);
    model.setIdealNoiseLutAfaParams(sets + 6, 3);
    for (int which = 0; which < 4; ++which)
        model.setFilterbankId(static_cast<TextureFilterbank>(which), core.active.at(static_cast<size_t>(which)));
    const auto file = saveTexture(core, model, false);

    // Three texture parameters are written, with the note at p = 280. After it come the matrix at
    // p + 1024 and the four IDs from p + 1060 in 64-byte steps. Then noise model version 4,
    // renoiser sets at p + 1316, and AFA sets 24 bytes later. 1572 is 256 + 1316.
    const uint32_t n = 3;
    const uint32_t p = 256 + 8 * n;
    EXPECT_EQ(file.size(), 1572U + 8 * n + 12 * (2 + 3));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), 4), "2QXT");
    const uint32_t expected[] = {2,        static_cast<uint32_t>(file.size()),
                                 0,        256,
                                 n,        p,
                                 4,        p + 1024,
                                 p + 1060, p + 1124,
                                 p + 1188, p + 1252,
                                 4,        p + 1316,
                                 2,        p + 1316 + 24,
                                 3};
    for (size_t k = 0; k < std::size(expected); ++k) {
        // Word 12 holds the CRC and is not compared.
        if (k != 2) {
            EXPECT_EQ(wordAt(file, 4 + 4 * k), expected[k]) << "byte " << 4 + 4 * k;
        }
    }
    EXPECT_EQ(model.items().size(), n);

    Quor3TextureTestCore loaded;
    QuorTextureFile again;
    readTexture(file, loaded, again);
    EXPECT_EQ(loaded.param(1202), 1.5);
    EXPECT_EQ(again.matrix().size(), 9U);
    // The loaded matrix is the core's fixed one, ending with 9 * 0.125.
    EXPECT_FLOAT_EQ(again.matrix()[8], 9 * 0.125F);
    uint32_t count = 0;
    EXPECT_EQ(again.getIdealNoiseLutAfaParams(count)[2][2], 15.0);
    EXPECT_EQ(count, 3U);
    const uint8_t* note = nullptr;
    uint32_t length = 0;
    again.getTextureNote(note, length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(note), length), "note");

    std::vector<uint8_t> extracted;
    bool isTxq2 = false;
    uint32_t version = 0;
    // extractTextureNote gets the note, kind and version from the buffer without a core.
    extractTextureNote(file.data(), file.size(), extracted, isTxq2, version);
    EXPECT_EQ(std::string(extracted.begin(), extracted.end()), "note");
    EXPECT_TRUE(isTxq2);
    EXPECT_EQ(version, 2U);

    // With allGroups every parameter of a group other than 0 is written, and N counts them.
    const auto all = saveTexture(core, model, true);
    // The four are the three texture parameters and look 10006.
    EXPECT_EQ(wordAt(all, 20), 4U);
}

TEST(QuorTextureFileFormat, Kvq1FixtureAndSavingItAgain)
{
    Quor3TextureTestCore core;
    // The chroma IDs are set apart from the defaults. The test expects tc2 and sc2 to remain after
    // reading, while tl2 and sl2 come from the file.
    core.active = {"tl", "tc2", "sl", "sc2"};
    QuorTextureFile model;
    readTexture(kvq1Fixture(), core, model);
    EXPECT_EQ(core.active, (std::array<std::string, 4>{"tl2", "tc2", "sl2", "sc2"}));
    EXPECT_EQ(core.param(1202), 2.0) << "1201 is applied first, so 1202 ends with its own value";
    EXPECT_EQ(core.param(1201), 4.0);
    EXPECT_EQ(core.param(1203), 4.0);
    uint32_t count = 0;
    // As laid out in the fixture: renoiser [0][2] is 1.5 and AFA [1][2] is 4.5.
    EXPECT_EQ(model.getIdealNoiseLutRenoiserParams(count)[0][2], 1.5);
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(model.getIdealNoiseLutAfaParams(count)[1][2], 4.5);
    EXPECT_EQ(count, 2U);
    EXPECT_EQ(model.header()[kTextureWordNoiseModelVersion], 9U);

    const auto saved = saveTexture(core, model, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), 4), "2QXT");
    // Word 36 is the first ID offset; the chroma IDs sit 64 and 192 bytes on.
    const uint32_t ids = wordAt(saved, 36);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + ids + 64)), "tc2");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + ids + 192)), "sc2");
}

TEST(QuorTextureFileFormat, HeaderRefusals)
{
    Quor3TextureTestCore core;
    QuorTextureFile model;
    const auto good = saveTexture(core, model, false);
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
        bool restoreCrc;
        int code;
        std::string message;
    };
    // Codes are 8 for magic, 9 for version, 10 for CRC and 3 otherwise. The id-offset case puts
    // the second ID 65 bytes after the first instead of 64.
    const Case cases[] = {
        {"magic", 0, 7, true, 8, "Magic word indicates unsupported Texture FIle format! Magic word value in file: 7"},
        {"version", 4, 3, true, 9, "Unknown TXQ-2 version! Latest supported version: 2, Version in file: 3"},
        {"size", 8, 300, true, 3, "Illegal size of texture file!"},
        {"flipped byte", 500, 0xFFFFFFFFU, false, 10, "CRC error!"},
        {"header length", 16, 257, true, 3, "Illegal size of texture file (possibly erroneous header length)!"},
        {"note length", 28, 1025, true, 3, "Illegal value for length of texture note!"},
        {"id offsets", 44, wordAt(good, 40) + 65, true, 3, "Illegal value(s) for filter bank ID offsets!"},
        {"renoiser count", 60, 11, true, 3, "Illegal number of Ideal Noise LUT Renoiser parameters."},
        {"afa count", 68, 11, true, 3, "Illegal number of Ideal Noise LUT AFAparameters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        putWord(file, c.offset, c.value, c.restoreCrc);
        expectCicSignal([&] { readTexture(file, core, model); }, c.code, c.message.c_str());
    }
    auto kvq1 = kvq1Fixture();
    // KVQ1 versions above 3 are refused with code 9.
    putWord(kvq1, 4, 4);
    expectCicSignal([&] { readTexture(kvq1, core, model); }, 9,
                    "Unknown TXQ-1 version! Latest supported version: 3, Version in file: 4");
    // 255 bytes is one short of the 256-byte header.
    expectCicSignal([&] { QuorTextureFileHandler::read(good.data(), 255, core, model, false); }, 3,
                    "Illegal size of texture file buffer!");
}

TEST(QuorTextureFileFormat, HeaderLength260MovesTheItems)
{
    Quor3TextureTestCore core;
    core.setParamClamped(1203, 7.0);
    QuorTextureFile model;
    auto file = saveTexture(core, model, false);
    // Shift the items four bytes on, into the note area, which the note does not use.
    std::memmove(file.data() + 260, file.data() + 256, 8 * 3);
    putWord(file, 16, 260);
    Quor3TextureTestCore loaded;
    readTexture(file, loaded, model, true);
    EXPECT_EQ(loaded.param(1203), 7.0);
}

TEST(QuorTextureFileFormat, UnsupportedFilterbankIdsAndMissingNoiseModel)
{
    Quor3TextureTestCore core;
    // "unknown" is not in supported. Both the read and validateTextureFile refuse it with code 31,
    // while skipCheck applies it.
    core.active[3] = "unknown";
    QuorTextureFile model;
    for (int which = 0; which < 4; ++which)
        model.setFilterbankId(static_cast<TextureFilterbank>(which), core.active.at(static_cast<size_t>(which)));
    const auto file = saveTexture(core, model, false);
    Quor3TextureTestCore loaded;
    const char* message = "One or more filterbank IDs of the Texture FIle are not supported by CIC at this moment!";
    expectCicSignal([&] { readTexture(file, loaded, model); }, 31, message);
    expectCicSignal([&] { validateTextureFile(loaded, file.data(), file.size()); }, 31, message);
    readTexture(file, loaded, model, true);
    EXPECT_EQ(loaded.active[3], "unknown");

    // A negative version makes getNoiseModelVersion throw code 6, and the writer leaves size at
    // its 17.
    core.setNoiseModelVersion(-1);
    std::vector<uint8_t> buffer(kTextureFileBufferSize, 0xAB);
    size_t size = 17;
    expectCicSignal([&] { QuorTextureFileHandler::write(core, model, buffer.data(), size, false); }, 6,
                    "No valid Noise 4D LUT Dataset loaded!");
    EXPECT_EQ(size, 17U);
}

TEST(QuorTextureFileFormat, WriterRefusesAFileBeyondItsBuffer)
{
    Quor3TextureTestCore core;
    QuorTextureFile model;
    core.addTextureParameters(315); // 1572 + 8 * 318 = 4116
    std::vector<uint8_t> buffer(kTextureFileBufferSize);
    size_t size = 5;
    // The 4116-byte file is refused, size keeps its 5, and the 4092-byte file below fits.
    expectCicSignal([&] { QuorTextureFileHandler::write(core, model, buffer.data(), size, false); }, 3,
                    "Texture file exceeds the size of the output buffer!");
    EXPECT_EQ(size, 5U);
    Quor3TextureTestCore fits;
    fits.addTextureParameters(312); // 1572 + 8 * 315 = 4092
    EXPECT_EQ(saveTexture(fits, model, false).size(), 4092U);
}

TEST(QuorTextureFileFormat, OffsetsOutsideTheFileAreRefused)
{
    Quor3TextureTestCore core;
    QuorTextureFile model;
    const double sets[3] = {1, 2, 3};
    model.setIdealNoiseLutAfaParams(sets, 1);
    const auto good = saveTexture(core, model, false);
    // Byte offsets of header words: 20 item count, 24 note offset, 32 matrix offset, 36 first ID
    // offset, 64 AFA offset, 28 note length. 0x20000000 items of 8 bytes make 2^32, which wraps to
    // 0 in 32 bits.
    const size_t cases[][2] = {{20, 0x20000000U}, {24, 0xFFFFFFF0U}, {32, 0xFFFFFFF0U},
                               {36, 0xFFFFFF00U}, {64, 0xFFFFFFFFU}, {28, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        auto file = good;
        // The four ID offsets are rewritten 64 apart, so the spacing check that HeaderRefusals
        // trips passes and only the range check fails.
        if (c[0] == 36) {
            for (uint32_t k = 0; k < 4; ++k)
                putWord(file, 36 + 4 * k, static_cast<uint32_t>(c[1]) + 64 * k, false);
            storeCrc32(file.data(), file.size(), 4, 3);
        } else {
            putWord(file, c[0], static_cast<uint32_t>(c[1]));
        }
        // The note offset moves to 10 bytes before the end, so a 1024-byte note runs past it.
        if (c[0] == 28)
            putWord(file, 24, static_cast<uint32_t>(file.size()) - 10);
        expectCicSignal([&] { readTexture(file, core, model, true); }, 3,
                        "Illegal offset or length of a texture file section!");
    }
}

// The operations named after a filter bank reach that bank's identifier and no other.
TEST(QuorTextureFile, FilterbankNamedOperationsReachTheirIdentifier)
{
    QuorTextureFile model;
    model.setFilterbankIDSmoothChroma(std::string("smooth-chroma"));
    const uint8_t luma[] = {'t', 'l'};
    model.setFilterbankIDTextureLuma(luma, 2);

    EXPECT_EQ(model.getFilterbankIdString(TextureFilterbankSmoothChroma), "smooth-chroma");
    EXPECT_EQ(model.getFilterbankIDTextureLumaString(), "tl");
    EXPECT_EQ(model.getFilterbankIDTextureChromaString(), "");
    const uint8_t* id = nullptr;
    // The getter returns the pointer it stores in id; an unset field starts with 0.
    EXPECT_EQ(model.getFilterbankIDSmoothLuma(id), id);
    EXPECT_EQ(id[0], 0);
}

} // namespace
