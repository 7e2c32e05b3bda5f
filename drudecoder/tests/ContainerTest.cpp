// Container files: the rewritten uncoded copy of RAW containers and DPX files (header fields,
// section offsets, trailer placement and an image equal to a direct decode), every recognition
// failure with its detail, the DPX fallback between kinds, the accept-corrupted flag and
// truncated files.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ContainerBuilder.h"
#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "holva_dru.h"

using namespace TestSupport;

namespace {

uint64_t detailWord(uint16_t area, uint16_t number)
{
    return 0x0005020000000000ull | (uint32_t{area} << 16) | number;
}

std::vector<uint8_t> frameOf(uint8_t bits, uint32_t width = 16, uint32_t seed = 3)
{
    return FrameBuilder::fromPlanes(makePlanes(width, 3, bits, seed), bits).build().bytes;
}

struct FileRun {
    int32_t created = -1;
    std::vector<int32_t> results;
    std::vector<uint8_t> output;
};

// Creates the context and writes the uncoded file in `parts` parts, part 0 last.
FileRun convert(const std::vector<uint8_t>& file, uint32_t parts = 3, bool acceptCorrupted = false)
{
    FileRun run;
    holva_dru_file_decode_ctx* ctx = nullptr;
    run.created =
        holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), parts, acceptCorrupted);
    if (ctx == nullptr)
        return run;
    run.output.assign(holva_dru_file_decode_sizeof_output_vendor_file(ctx), 0xEE);
    for (uint32_t part = parts; part-- > 0;)
        run.results.push_back(
            holva_dru_file_decode_execute_vendor_file(ctx, run.output.data(), run.output.size(), part));
    holva_dru_file_decode_destroy(ctx);
    return run;
}

std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& bytes, size_t offset, size_t size)
{
    return {bytes.begin() + offset, bytes.begin() + offset + size};
}

struct RawCase {
    const char* name;
    bool subHeader;
    uint32_t subHeaderFormat;
    uint32_t variant;
    std::string magic;
    uint32_t type;   // expected output type
    uint32_t format; // expected format code of the rewritten header
    bool sections[4];
};

void PrintTo(const RawCase& c, std::ostream* os)
{
    *os << c.name;
}

class RawContainerRewrite : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawContainerRewrite, IsExactAndHoldsTheDecodedImage)
{
    const RawCase& c = GetParam();
    const uint8_t bits = c.type == HOLVA_DRU_IMAGE_PACKED13_LE ? 13 : 12;
    const std::vector<uint8_t> frame = frameOf(bits);
    RawContainerSpec spec;
    spec.magic = c.magic;
    spec.subHeader = c.subHeader;
    spec.subHeaderFormat = c.subHeaderFormat;
    spec.variant = c.variant;
    for (int s = 0; s < 4; ++s)
        if (c.sections[s])
            spec.sections[s] = std::vector<uint8_t>(5 + 2 * s, static_cast<uint8_t>(0x10 * (s + 1)));
    const std::vector<uint8_t> file = buildRawContainer(spec, frame);
    const uint32_t imageSize = getLe32(file, raw::kImageSize);

    const FileRun run = convert(file);
    ASSERT_EQ(run.created, HOLVA_DRU_OK);
    for (int32_t r : run.results)
        EXPECT_EQ(r, HOLVA_DRU_OK);
    const std::vector<uint8_t> image = decodeFrame(frame, c.type).image;
    const uint32_t imageBytes = static_cast<uint32_t>(image.size());
    const size_t trailerSize = file.size() - raw::kHeaderSize - imageSize;
    ASSERT_EQ(run.output.size(), raw::kHeaderSize + imageBytes + trailerSize);

    // The header with exactly the image fields rewritten.
    std::vector<uint8_t> header = bytesAt(file, 0, raw::kHeaderSize);
    std::copy_n("QUOR", 4, header.begin());
    putLe32(header, raw::kFormatCode, c.format);
    putLe32(header, raw::kImageSize, imageBytes);
    const size_t offsetFields[4] = {raw::kSection1Offset, raw::kSection2Offset, raw::kSection3Offset,
                                    raw::kSection4Offset};
    for (int s = 0; s < 4; ++s)
        if (c.sections[s])
            putLe32(header, offsetFields[s], getLe32(header, offsetFields[s]) + imageBytes - imageSize);
    if (c.subHeader) {
        putLe32(header, raw::kNumber1, spec.number1);
        putLe32(header, raw::kNumber2, spec.number2);
    }
    EXPECT_EQ(bytesAt(run.output, 0, raw::kHeaderSize), header);
    EXPECT_EQ(bytesAt(run.output, raw::kHeaderSize, imageBytes), image);
    EXPECT_EQ(bytesAt(run.output, raw::kHeaderSize + imageBytes, trailerSize),
              bytesAt(file, raw::kHeaderSize + imageSize, trailerSize));
    // Every moved offset points at its section's bytes in the new file.
    for (int s = 0; s < 4; ++s) {
        if (c.sections[s]) {
            EXPECT_EQ(bytesAt(run.output, getLe32(header, offsetFields[s]), spec.sections[s].size()), spec.sections[s]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RawContainerRewrite,
    ::testing::Values(RawCase{"SubHeader13BitAllSections", true, 68, 0, "QUOR", 2, 68, {true, true, true, true}},
                      RawCase{"SubHeader12BitMsbFirst", true, 1, 0, "QUOR", 0, 1, {true, false, true, false}},
                      RawCase{"SubHeader12BitLsbFirst", true, 66, 0, "QUOR", 1, 66, {false, true, false, true}},
                      RawCase{"BareFrameVariant5", false, 0, 5, "QUOR", 1, 66, {false, false, false, true}},
                      RawCase{"BareFrameOtherMagicNoTrailer", false, 0, 0, "HLVQ", 0, 1, {false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DpxCase {
    const char* name;
    DpxSpec spec;
    uint32_t type;
    uint16_t writtenPacking;
};

void PrintTo(const DpxCase& c, std::ostream* os)
{
    *os << c.name;
}

class DpxRewrite : public ::testing::TestWithParam<DpxCase> {};

TEST_P(DpxRewrite, SetsFileSizeAndPackingAndHoldsTheDecodedImage)
{
    const DpxCase& c = GetParam();
    const std::vector<uint8_t> frame = frameOf(c.spec.bitSize);
    const std::vector<uint8_t> file = buildDpx(c.spec, frame);
    const FileRun run = convert(file);
    ASSERT_EQ(run.created, HOLVA_DRU_OK);
    for (int32_t r : run.results)
        EXPECT_EQ(r, HOLVA_DRU_OK);
    const std::vector<uint8_t> image = decodeFrame(frame, c.type).image;
    const size_t headerSize = dpx::kUserData + c.spec.userData.size();
    ASSERT_EQ(run.output.size(), headerSize + image.size());

    std::vector<uint8_t> header = bytesAt(file, 0, headerSize);
    if (c.spec.bigEndian) {
        putBe32(header, dpx::kFileSize, static_cast<uint32_t>(run.output.size()));
        putBe16(header, dpx::kPacking, c.writtenPacking);
    } else {
        putLe32(header, dpx::kFileSize, static_cast<uint32_t>(run.output.size()));
        putLe16(header, dpx::kPacking, c.writtenPacking);
    }
    EXPECT_EQ(bytesAt(run.output, 0, headerSize), header);
    EXPECT_EQ(bytesAt(run.output, headerSize, image.size()), image);
}

INSTANTIATE_TEST_SUITE_P(Files, DpxRewrite,
                         ::testing::Values(
                             // Both phase bits set: they stay, the packing below them becomes 0.
                             DpxCase{
                                 "BigEndianKeepsPhaseBits", {true, userDataWithText("ZibbCAM"), 12, 0xC012}, 6, 0xC000},
                             DpxCase{"Vorin10Bit", {false, vorinUserData(2), 10, 18}, 7, 1},
                             DpxCase{"Vorin12Bit", {false, vorinUserData(15), 12, 18}, 1, 0},
                             DpxCase{"Pellcam12Bit", {false, userDataWithText("Pellcam35"), 12, 18}, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DpxFallback, VorinLayoutWithAMidPhaseIsReadAsPellcam)
{
    std::vector<uint8_t> user = vorinUserData(7);
    const std::vector<uint8_t> frame = frameOf(12);
    holva_dru_file_decode_ctx* ctx = nullptr;
    const std::vector<uint8_t> lacking = buildDpx({false, user, 12, 18}, frame);
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, lacking.data(), lacking.size(), 1, false),
              HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(1, 105));

    std::copy_n("Pellcam35", 9, user.begin() + 120);
    const std::vector<uint8_t> file = buildDpx({false, user, 12, 18}, frame);
    ASSERT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 1, false), HOLVA_DRU_OK);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(5, 517)); // the fallback's detail stays
    holva_dru_file_decode_destroy(ctx);
}

// ---- recognition failures ------------------------------------------------------------------

enum class Base { Raw, RawNoTrailer, DpxLittle, DpxBig, DpxVorin };

std::vector<uint8_t> baseFile(Base base)
{
    switch (base) {
    case Base::Raw: {
        RawContainerSpec spec;
        spec.subHeader = true;
        for (int s = 0; s < 4; ++s)
            spec.sections[s] = std::vector<uint8_t>(4, 0x5A);
        return buildRawContainer(spec, frameOf(12));
    }
    case Base::RawNoTrailer:
        return buildRawContainer({}, frameOf(12));
    case Base::DpxLittle:
        return buildDpx({false, userDataWithText("Pellcam35"), 12, 18}, frameOf(12));
    case Base::DpxBig:
        return buildDpx({true, userDataWithText("ZibbCAM"), 12, 18}, frameOf(12));
    case Base::DpxVorin:
        return buildDpx({false, vorinUserData(0), 12, 18}, frameOf(12));
    }
    return {};
}

using Bytes = std::vector<uint8_t>;

struct RecognitionCase {
    const char* name;
    Base base;
    std::function<void(Bytes&)> mutate;
    int32_t code;
    uint64_t detail;
};

void setImageSize(Bytes& f, uint32_t size)
{
    f.resize(raw::kHeaderSize + size);
    putLe32(f, raw::kImageSize, size);
}

const RecognitionCase kRecognitionCases[] = {
    {"UnknownMagic", Base::Raw, [](Bytes& f) { f[0] = 'X'; }, 203, detailWord(1, 118)},
    {"ThreeByteFile", Base::Raw, [](Bytes& f) { f.resize(3); }, 203, detailWord(1, 118)},
    {"RawByteOrderMark", Base::Raw, [](Bytes& f) { f[5] = 0; }, 204, detailWord(5, 43)},
    {"RawHeaderSize", Base::Raw, [](Bytes& f) { putLe32(f, 8, 4097); }, 204, detailWord(5, 43)},
    {"RawHeaderFormat", Base::Raw, [](Bytes& f) { putLe32(f, 12, 2); }, 204, detailWord(5, 43)},
    {"RawShorterThanItsHeader", Base::Raw, [](Bytes& f) { f.resize(4000); }, 202, detailWord(5, 68)},
    {"RawImageOffset", Base::Raw, [](Bytes& f) { putLe32(f, raw::kImageOffset, 4100); }, 204, detailWord(5, 58)},
    {"RawImageSizePastFileEnd", Base::Raw,
     [](Bytes& f) { putLe32(f, raw::kImageSize, static_cast<uint32_t>(f.size())); }, 202, detailWord(5, 68)},
    {"RawSection1WithoutTrailer", Base::RawNoTrailer,
     [](Bytes& f) {
         putLe32(f, raw::kSection1Presence, 1);
         putLe32(f, raw::kSection1Size, 4);
     },
     204, detailWord(5, 80)},
    {"RawSection2WithoutTrailer", Base::RawNoTrailer, [](Bytes& f) { putLe32(f, raw::kSection2Presence, 0x10000000); },
     204, detailWord(5, 86)},
    {"RawSection3WithoutTrailer", Base::RawNoTrailer, [](Bytes& f) { putLe32(f, raw::kSection3Size, 4); }, 204,
     detailWord(5, 93)},
    {"RawSection4WithoutTrailer", Base::RawNoTrailer, [](Bytes& f) { putLe32(f, raw::kSection4Size, 2); }, 204,
     detailWord(5, 101)},
    {"RawTrailerShort", Base::Raw, [](Bytes& f) { putLe32(f, raw::kSection4Size, 5); }, 202, detailWord(5, 133)},
    {"RawTrailerLong", Base::Raw, [](Bytes& f) { putLe32(f, raw::kSection4Size, 3); }, 204, detailWord(5, 138)},
    {"RawPattern", Base::Raw, [](Bytes& f) { std::copy_n("RGBG", 4, f.begin() + raw::kPattern); }, 203,
     detailWord(5, 180)},
    {"RawNotDruCoded", Base::Raw, [](Bytes& f) { putLe32(f, raw::kFormatCode, 1); }, 101, detailWord(5, 232)},
    {"SubHeaderSize", Base::Raw, [](Bytes& f) { putBe32(f, 4096 + 4, 15); }, 104, detailWord(5, 244)},
    {"SubHeaderReserved", Base::Raw, [](Bytes& f) { putBe32(f, 4096 + 8, 1); }, 104, detailWord(5, 244)},
    {"SubHeaderFormat", Base::Raw, [](Bytes& f) { putBe32(f, 4096 + 12, 67); }, 104, detailWord(5, 256)},
    {"SubHeaderCutShort", Base::RawNoTrailer,
     [](Bytes& f) {
         setImageSize(f, 20);
         std::copy_n("DXQR", 4, f.begin() + 4096);
     },
     202, detailWord(5, 244)},
    {"ImageNeitherFrameNorSubHeader", Base::Raw, [](Bytes& f) { f[4096] = 'E'; }, 104, detailWord(5, 273)},
    {"ImageOfTwoBytes", Base::RawNoTrailer, [](Bytes& f) { setImageSize(f, 2); }, 104, detailWord(5, 273)},
    {"InnerFrameTooShort", Base::RawNoTrailer, [](Bytes& f) { setImageSize(f, 20); }, 202, detailWord(3, 270)},
    {"DpxShorterThanItsHeader", Base::DpxLittle, [](Bytes& f) { f.resize(2000); }, 202, detailWord(5, 325)},
    {"DpxVersion", Base::DpxLittle, [](Bytes& f) { f[9] = '1'; }, 204, detailWord(5, 305)},
    {"DpxGenericHeaderSize", Base::DpxBig, [](Bytes& f) { putBe32(f, 24, 1663); }, 204, detailWord(5, 305)},
    {"DpxIndustryHeaderSize", Base::DpxLittle, [](Bytes& f) { putLe32(f, 28, 0); }, 204, detailWord(5, 305)},
    {"DpxElements", Base::DpxBig, [](Bytes& f) { putBe16(f, dpx::kElements, 2); }, 204, detailWord(5, 315)},
    {"DpxImageOffset", Base::DpxLittle, [](Bytes& f) { putLe32(f, dpx::kImageOffset, 2048); }, 204, detailWord(5, 315)},
    {"DpxElementOffset", Base::DpxBig, [](Bytes& f) { putBe32(f, dpx::kElementOffset, 0); }, 204, detailWord(5, 315)},
    {"DpxFileShorterThanDeclared", Base::DpxLittle, [](Bytes& f) { f.pop_back(); }, 202, detailWord(5, 325)},
    {"DpxFileLongerThanDeclared", Base::DpxBig, [](Bytes& f) { f.push_back(0); }, 204, detailWord(5, 330)},
    {"DpxUserDataPastFileEnd", Base::DpxLittle,
     [](Bytes& f) {
         const uint32_t header = static_cast<uint32_t>(f.size()) + 4;
         putLe32(f, dpx::kUserDataSize, header - 2048);
         putLe32(f, dpx::kImageOffset, header);
         putLe32(f, dpx::kElementOffset, header);
     },
     202, detailWord(5, 325)},
    {"BigEndianWithoutCameraText", Base::DpxBig, [](Bytes& f) { f[2048 + 40] = 'z'; }, 204, detailWord(5, 359)},
    {"BigEndianPacking", Base::DpxBig, [](Bytes& f) { putBe16(f, dpx::kPacking, 0xC011); }, 101, detailWord(5, 429)},
    {"BigEndianBitSize", Base::DpxBig, [](Bytes& f) { f[dpx::kBitSize] = 10; }, 204, detailWord(5, 437)},
    {"VorinPacking", Base::DpxVorin, [](Bytes& f) { putLe16(f, dpx::kPacking, 0x4012); }, 101, detailWord(5, 585)},
    {"VorinBitSize", Base::DpxVorin, [](Bytes& f) { f[dpx::kBitSize] = 8; }, 204, detailWord(5, 595)},
    {"LittleEndianWithoutCameraText", Base::DpxLittle, [](Bytes& f) { f[2048 + 40] = 'p'; }, 203, detailWord(1, 105)},
    {"PellcamPacking", Base::DpxLittle, [](Bytes& f) { putLe16(f, dpx::kPacking, 17); }, 101, detailWord(5, 687)},
    {"PellcamBitSize", Base::DpxLittle, [](Bytes& f) { f[dpx::kBitSize] = 16; }, 204, detailWord(5, 697)},
    {"DpxImageNotDru", Base::DpxLittle, [](Bytes& f) { f[2048 + 200] = 'X'; }, 101, detailWord(3, 235)},
};

void PrintTo(const RecognitionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Recognition : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(Recognition, FailsWithCodeAndDetail)
{
    const RecognitionCase& c = GetParam();
    Bytes file = baseFile(c.base);
    c.mutate(file);
    file.shrink_to_fit(); // an exactly sized buffer: AddressSanitizer catches any read past it
    holva_dru_file_decode_ctx* ctx = reinterpret_cast<holva_dru_file_decode_ctx*>(&file); // must be cleared
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 1, true), c.code);
    EXPECT_EQ(holva_dru_error_detail_code(), c.detail);
    EXPECT_EQ(ctx, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, Recognition, ::testing::ValuesIn(kRecognitionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Recognition, EveryBaseFileIsAccepted)
{
    for (Base base : {Base::Raw, Base::RawNoTrailer, Base::DpxLittle, Base::DpxBig, Base::DpxVorin}) {
        EXPECT_EQ(convert(baseFile(base)).created, HOLVA_DRU_OK) << static_cast<int>(base);
    }
}

TEST(Recognition, ArgumentsAreChecked)
{
    const Bytes file = baseFile(Base::Raw);
    holva_dru_file_decode_ctx* ctx = nullptr;
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(nullptr, file.data(), file.size(), 1, false), 201);
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, nullptr, file.size(), 1, false), 201);
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 0, false), 201);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(holva_dru_file_decode_sizeof_output_vendor_file(nullptr), 0u);
    uint8_t byte = 0;
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(nullptr, &byte, 1, 0), 201);
    holva_dru_file_decode_destroy(nullptr);
}

TEST(Recognition, TruncatedFilesAreRefusedWithoutReadingPastTheirEnd)
{
    for (Base base : {Base::Raw, Base::DpxLittle, Base::DpxBig, Base::DpxVorin}) {
        const Bytes whole = baseFile(base);
        for (size_t length = 0; length < whole.size(); length += length < 64 ? 1 : 37) {
            const Bytes file(whole.begin(), whole.begin() + length);
            holva_dru_file_decode_ctx* ctx = nullptr;
            EXPECT_NE(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, true), 0)
                << "base " << static_cast<int>(base) << " length " << length;
            holva_dru_file_decode_destroy(ctx);
        }
    }
}

// ---- damaged frames and writing ------------------------------------------------------------

TEST(CorruptedFrames, AreDeliveredOnlyWithTheFlag)
{
    Frame frame = FrameBuilder::fromPlanes(makePlanes(16, 3, 12, 8), 12).build();
    dropChunk(frame, 4);
    const Bytes file = buildRawContainer({}, frame.bytes);
    holva_dru_file_decode_ctx* ctx = nullptr;
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, false), 105);
    EXPECT_EQ(ctx, nullptr);

    const FileRun run = convert(file, 2, true);
    EXPECT_EQ(run.created, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    for (int32_t r : run.results)
        EXPECT_EQ(r, HOLVA_DRU_OK); // a missing row decodes as zeros
    EXPECT_EQ(bytesAt(run.output, raw::kHeaderSize, run.output.size() - raw::kHeaderSize),
              decodeFrame(frame.bytes, HOLVA_DRU_IMAGE_PACKED12).image);
}

TEST(Writing, PartsOtherThanZeroLeaveHeaderAndTrailerAlone)
{
    RawContainerSpec spec;
    spec.sections[2] = Bytes(6, 0x33);
    const Bytes file = buildRawContainer(spec, frameOf(12));
    holva_dru_file_decode_ctx* ctx = nullptr;
    ASSERT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, false), 0);
    Bytes output(holva_dru_file_decode_sizeof_output_vendor_file(ctx), 0xEE);
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size(), 1), 0);
    EXPECT_EQ(bytesAt(output, 0, raw::kHeaderSize), Bytes(raw::kHeaderSize, 0xEE));
    EXPECT_EQ(bytesAt(output, output.size() - 6, 6), Bytes(6, 0xEE));

    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size() - 1, 0), 202);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(1, 175));
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size(), 2), 201);
    holva_dru_file_decode_destroy(ctx);
}

} // namespace
