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
#include "DetailWord.h"
#include "DruFrameBuilder.h"
#include "holva_dru.h"

using namespace TestSupport;
using namespace dru;

namespace {

// Builds a coded frame from makePlanes with the given width, 3 and seed at the given bit depth. A
// fixed seed keeps the frame, and so its decoded image, the same on every run.
std::vector<uint8_t> frameOf(uint8_t bits, uint32_t width = 16, uint32_t seed = 3)
{
    return FrameBuilder::fromPlanes(makePlanes(width, 3, bits, seed), bits).build().bytes;
}

// created stays -1 when the creation call never stores a result. results gets one code per written
// part in the order written, and output is the buffer those parts were written into.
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
    // When creation fails and leaves no context, results and output stay empty, so callers that
    // loop over results then check nothing beyond created.
    if (ctx == nullptr)
        return run;
    // Filling with 0xEE makes any byte that no part wrote stand out against the expected bytes.
    run.output.assign(holva_dru_file_decode_sizeof_output_vendor_file(ctx), 0xEE);
    // The count runs down from parts-1 to 0, so part 0 is written last, after every other part.
    // For parts = 3 the order is 2, 1, 0.
    for (uint32_t part = parts; part-- > 0;)
        run.results.push_back(
            holva_dru_file_decode_execute_vendor_file(ctx, run.output.data(), run.output.size(), part));
    holva_dru_file_decode_destroy(ctx);
    return run;
}

// Does no bounds check, so callers must keep offset plus size within the vector. Every offset used
// here comes from a size already asserted.
std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& bytes, size_t offset, size_t size)
{
    return {bytes.begin() + offset, bytes.begin() + offset + size};
}

// Holds one RAW container setup together with what the rewrite must produce. sections[s] says
// whether section s+1 is given bytes and so whether its header offset has to move.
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
    // Only the case that expects HOLVA_DRU_IMAGE_PACKED13_LE builds a 13-bit frame. Every other
    // case builds a 12-bit one.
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
    // The container declares the coded image size, but the output holds the decoded image.
    // Everything after the image therefore shifts by imageBytes minus imageSize.
    const uint32_t imageSize = getLe32(file, RawHeader::kImageSize);

    const FileRun run = convert(file);
    ASSERT_EQ(run.created, HOLVA_DRU_OK);
    for (int32_t r : run.results)
        EXPECT_EQ(r, HOLVA_DRU_OK);
    const std::vector<uint8_t> image = decodeFrame(frame, c.type).image;
    const uint32_t imageBytes = static_cast<uint32_t>(image.size());
    // Whatever follows the header and the coded image counts as trailer. The output must hold it
    // unchanged right after the decoded image.
    const size_t trailerSize = file.size() - RawHeader::kSize - imageSize;
    ASSERT_EQ(run.output.size(), RawHeader::kSize + imageBytes + trailerSize);

    // The header with exactly the image fields rewritten.
    std::vector<uint8_t> header = bytesAt(file, 0, RawHeader::kSize);
    // The expected magic is "QUOR" in every case, including the case that starts from "HLVQ".
    std::copy_n("QUOR", 4, header.begin());
    putLe32(header, RawHeader::kFormatCode, c.format);
    putLe32(header, RawHeader::kImageSize, imageBytes);
    const size_t offsetFields[4] = {RawHeader::kSection1Offset, RawHeader::kSection2Offset, RawHeader::kSection3Offset,
                                    RawHeader::kSection4Offset};
    for (int s = 0; s < 4; ++s)
        if (c.sections[s])
            putLe32(header, offsetFields[s], getLe32(header, offsetFields[s]) + imageBytes - imageSize);
    // With a sub-header, the rewritten header is expected to carry the builder's number1 and
    // number2 values in its own fields.
    if (c.subHeader) {
        putLe32(header, RawHeader::kNumber1, spec.number1);
        putLe32(header, RawHeader::kNumber2, spec.number2);
    }
    EXPECT_EQ(bytesAt(run.output, 0, RawHeader::kSize), header);
    EXPECT_EQ(bytesAt(run.output, RawHeader::kSize, imageBytes), image);
    EXPECT_EQ(bytesAt(run.output, RawHeader::kSize + imageBytes, trailerSize),
              bytesAt(file, RawHeader::kSize + imageSize, trailerSize));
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

// writtenPacking is the packing field value expected in the rewritten header, which can differ
// from the packing in spec.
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
    // A DPX output is its header up to the end of the user data followed by the decoded image. No
    // trailer is expected.
    const size_t headerSize = DpxHeader::kUserData + c.spec.userData.size();
    ASSERT_EQ(run.output.size(), headerSize + image.size());

    std::vector<uint8_t> header = bytesAt(file, 0, headerSize);
    // Only the file size and packing fields change, and each is written in the byte order of the
    // source file.
    if (c.spec.bigEndian) {
        putBe32(header, DpxHeader::kFileSize, static_cast<uint32_t>(run.output.size()));
        putBe16(header, DpxHeader::kPacking, c.writtenPacking);
    } else {
        putLe32(header, DpxHeader::kFileSize, static_cast<uint32_t>(run.output.size()));
        putLe16(header, DpxHeader::kPacking, c.writtenPacking);
    }
    EXPECT_EQ(bytesAt(run.output, 0, headerSize), header);
    EXPECT_EQ(bytesAt(run.output, headerSize, image.size()), image);
}

// For 0xC012 the top two phase bits stay and the rest becomes 0, giving 0xC000. A Vorin file at 10
// bits is expected as type 7 with packing 1, and at 12 bits as type 1 with packing 0.
INSTANTIATE_TEST_SUITE_P(Files, DpxRewrite,
                         ::testing::Values(
                             // Both phase bits set: they stay, the packing below them becomes 0.
                             DpxCase{
                                 "BigEndianKeepsPhaseBits", {true, userDataWithText("ZibbCAM"), 12, 0xC012}, 6, 0xC000},
                             DpxCase{"Vorin10Bit", {false, vorinUserData(2), 10, 18}, 7, 1},
                             DpxCase{"Vorin12Bit", {false, vorinUserData(15), 12, 18}, 1, 0},
                             DpxCase{"Pellcam12Bit", {false, userDataWithText("Pellcam35"), 12, 18}, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Vorin user data with phase 7 and no vendor text is refused with NoVendorText. Once the Pellcam
// text is added, the file is accepted, yet the detail still reports VorinMidPhase even though
// creation returned OK.
TEST(DpxFallback, VorinLayoutWithAMidPhaseIsReadAsPellcam)
{
    std::vector<uint8_t> user = vorinUserData(7);
    const std::vector<uint8_t> frame = frameOf(12);
    holva_dru_file_decode_ctx* ctx = nullptr;
    const std::vector<uint8_t> lacking = buildDpx({false, user, 12, 18}, frame);
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, lacking.data(), lacking.size(), 1, false),
              HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(ContainerInterfaceDetail::NoVendorText));

    // Writes the Pellcam text into the user data at byte 120 and rebuilds the file from the same
    // frame, so that text is the only difference from the refused file.
    std::copy_n("Pellcam35", 9, user.begin() + 120);
    const std::vector<uint8_t> file = buildDpx({false, user, 12, 18}, frame);
    ASSERT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 1, false), HOLVA_DRU_OK);
    EXPECT_EQ(holva_dru_error_detail_code(),
              detailWord(ContainerParserDetail::VorinMidPhase)); // the fallback's detail stays
    holva_dru_file_decode_destroy(ctx);
}

// ---- recognition failures ------------------------------------------------------------------

enum class Base { Raw, RawNoTrailer, DpxLittle, DpxBig, DpxVorin };

// Each base is a complete file that is accepted unchanged. Raw has a sub-header and four 4-byte
// sections, RawNoTrailer uses a default spec, and the three DPX bases differ in byte order and
// user data.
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
    // Reached only for a value outside the enumerators handled above.
    return {};
}

using Bytes = std::vector<uint8_t>;

// mutate changes a valid base file so that recognition fails at one check. code is the creation
// result and detail is the exact detail word that must follow it.
struct RecognitionCase {
    const char* name;
    Base base;
    std::function<void(Bytes&)> mutate;
    int32_t code;
    uint64_t detail;
};

// Cuts the file to the header plus size bytes and declares that size, so the image ends at the
// file end and no trailer is left.
void setImageSize(Bytes& f, uint32_t size)
{
    f.resize(RawHeader::kSize + size);
    putLe32(f, RawHeader::kImageSize, size);
}

const RecognitionCase kRecognitionCases[] = {
    {"UnknownMagic", Base::Raw, [](Bytes& f) { f[0] = 'X'; }, 203, detailWord(ContainerInterfaceDetail::UnknownMagic)},
    {"ThreeByteFile", Base::Raw, [](Bytes& f) { f.resize(3); }, 203,
     detailWord(ContainerInterfaceDetail::UnknownMagic)},
    {"RawByteOrderMark", Base::Raw, [](Bytes& f) { f[RawHeader::kByteOrderMark + 1] = 0; }, 204,
     detailWord(ContainerParserDetail::RawHeaderIdentity)},
    {"RawHeaderSize", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kHeaderSizeField, 4097); }, 204,
     detailWord(ContainerParserDetail::RawHeaderIdentity)},
    {"RawHeaderFormat", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kHeaderFormat, 2); }, 204,
     detailWord(ContainerParserDetail::RawHeaderIdentity)},
    {"RawShorterThanItsHeader", Base::Raw, [](Bytes& f) { f.resize(4000); }, 202,
     detailWord(ContainerParserDetail::RawFileTooShort)},
    {"RawImageOffset", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kImageOffset, 4100); }, 204,
     detailWord(ContainerParserDetail::RawImageOffset)},
    {"RawImageSizePastFileEnd", Base::Raw,
     [](Bytes& f) { putLe32(f, RawHeader::kImageSize, static_cast<uint32_t>(f.size())); }, 202,
     detailWord(ContainerParserDetail::RawFileTooShort)},
    {"RawSection1WithoutTrailer", Base::RawNoTrailer,
     [](Bytes& f) {
         // Marking section 1 present with a size needs a trailer that the RawNoTrailer base does
         // not have, which produces the Section1WithoutTrailer detail.
         putLe32(f, RawHeader::kSection1Presence, 1);
         putLe32(f, RawHeader::kSection1Size, 4);
     },
     204, detailWord(ContainerParserDetail::Section1WithoutTrailer)},
    {"RawSection2WithoutTrailer", Base::RawNoTrailer,
     [](Bytes& f) { putLe32(f, RawHeader::kSection2Presence, RawHeader::kSection2PresentMark); }, 204,
     detailWord(ContainerParserDetail::Section2WithoutTrailer)},
    {"RawSection3WithoutTrailer", Base::RawNoTrailer, [](Bytes& f) { putLe32(f, RawHeader::kSection3Size, 4); }, 204,
     detailWord(ContainerParserDetail::Section3WithoutTrailer)},
    {"RawSection4WithoutTrailer", Base::RawNoTrailer, [](Bytes& f) { putLe32(f, RawHeader::kSection4Size, 2); }, 204,
     detailWord(ContainerParserDetail::Section4WithoutTrailer)},
    {"RawTrailerShort", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kSection4Size, 5); }, 202,
     detailWord(ContainerParserDetail::TrailerTooShort)},
    {"RawTrailerLong", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kSection4Size, 3); }, 204,
     detailWord(ContainerParserDetail::TrailerSizeMismatch)},
    {"RawPattern", Base::Raw, [](Bytes& f) { std::copy_n("RGBG", 4, f.begin() + RawHeader::kPattern); }, 203,
     detailWord(ContainerParserDetail::ColourFilterPattern)},
    {"RawNotDruCoded", Base::Raw, [](Bytes& f) { putLe32(f, RawHeader::kFormatCode, 1); }, 101,
     detailWord(ContainerParserDetail::RawNotDruCoded)},
    {"SubHeaderSize", Base::Raw, [](Bytes& f) { putBe32(f, RawHeader::kSize + SubHeader::kSizeField, 15); }, 104,
     detailWord(ContainerParserDetail::SubHeaderFields)},
    {"SubHeaderReserved", Base::Raw, [](Bytes& f) { putBe32(f, RawHeader::kSize + SubHeader::kReserved, 1); }, 104,
     detailWord(ContainerParserDetail::SubHeaderFields)},
    {"SubHeaderFormat", Base::Raw, [](Bytes& f) { putBe32(f, RawHeader::kSize + SubHeader::kFormatCode, 67); }, 104,
     detailWord(ContainerParserDetail::SubHeaderFormat)},
    {"SubHeaderCutShort", Base::RawNoTrailer,
     [](Bytes& f) {
         // Per the expected detail, these four bytes make the 20-byte image be read as a
         // sub-header, and the sub-header check fails before any frame parsing.
         setImageSize(f, 20);
         std::copy_n("DXQR", 4, f.begin() + RawHeader::kSize);
     },
     202, detailWord(ContainerParserDetail::SubHeaderFields)},
    {"ImageNeitherFrameNorSubHeader", Base::Raw, [](Bytes& f) { f[RawHeader::kSize] = 'E'; }, 104,
     detailWord(ContainerParserDetail::ImageNotDru)},
    {"ImageOfTwoBytes", Base::RawNoTrailer, [](Bytes& f) { setImageSize(f, 2); }, 104,
     detailWord(ContainerParserDetail::ImageNotDru)},
    {"InnerFrameTooShort", Base::RawNoTrailer, [](Bytes& f) { setImageSize(f, 20); }, 202,
     detailWord(DecoderDetail::FrameShorterThanRecords)},
    {"DpxShorterThanItsHeader", Base::DpxLittle, [](Bytes& f) { f.resize(2000); }, 202,
     detailWord(ContainerParserDetail::DpxFileTooShort)},
    {"DpxVersion", Base::DpxLittle, [](Bytes& f) { f[DpxHeader::kVersion + 1] = '1'; }, 204,
     detailWord(ContainerParserDetail::DpxHeaderSizes)},
    {"DpxGenericHeaderSize", Base::DpxBig, [](Bytes& f) { putBe32(f, DpxHeader::kGenericHeaderSize, 1663); }, 204,
     detailWord(ContainerParserDetail::DpxHeaderSizes)},
    {"DpxIndustryHeaderSize", Base::DpxLittle, [](Bytes& f) { putLe32(f, DpxHeader::kIndustryHeaderSize, 0); }, 204,
     detailWord(ContainerParserDetail::DpxHeaderSizes)},
    {"DpxElements", Base::DpxBig, [](Bytes& f) { putBe16(f, DpxHeader::kElements, 2); }, 204,
     detailWord(ContainerParserDetail::DpxElementLayout)},
    {"DpxImageOffset", Base::DpxLittle, [](Bytes& f) { putLe32(f, DpxHeader::kImageOffset, DpxHeader::kUserData); },
     204, detailWord(ContainerParserDetail::DpxElementLayout)},
    {"DpxElementOffset", Base::DpxBig, [](Bytes& f) { putBe32(f, DpxHeader::kElementOffset, 0); }, 204,
     detailWord(ContainerParserDetail::DpxElementLayout)},
    {"DpxFileShorterThanDeclared", Base::DpxLittle, [](Bytes& f) { f.pop_back(); }, 202,
     detailWord(ContainerParserDetail::DpxFileTooShort)},
    {"DpxFileLongerThanDeclared", Base::DpxBig, [](Bytes& f) { f.push_back(0); }, 204,
     detailWord(ContainerParserDetail::DpxFileSize)},
    {"DpxUserDataPastFileEnd", Base::DpxLittle,
     [](Bytes& f) {
         // The user data is grown to end 4 bytes past the file, and the image and element offsets
         // move with it. They stay consistent with each other, so only the file length fails.
         const uint32_t header = static_cast<uint32_t>(f.size()) + 4;
         putLe32(f, DpxHeader::kUserDataSize, header - DpxHeader::kUserData);
         putLe32(f, DpxHeader::kImageOffset, header);
         putLe32(f, DpxHeader::kElementOffset, header);
     },
     202, detailWord(ContainerParserDetail::DpxFileTooShort)},
    {"BigEndianWithoutCameraText", Base::DpxBig, [](Bytes& f) { f[DpxHeader::kUserData + 40] = 'z'; }, 204,
     detailWord(ContainerParserDetail::NoZibbText)},
    {"BigEndianPacking", Base::DpxBig, [](Bytes& f) { putBe16(f, DpxHeader::kPacking, 0xC011); }, 101,
     detailWord(ContainerParserDetail::ZibbPacking)},
    {"BigEndianBitSize", Base::DpxBig, [](Bytes& f) { f[DpxHeader::kBitSize] = 10; }, 204,
     detailWord(ContainerParserDetail::ZibbBitSize)},
    {"VorinPacking", Base::DpxVorin, [](Bytes& f) { putLe16(f, DpxHeader::kPacking, 0x4012); }, 101,
     detailWord(ContainerParserDetail::VorinPacking)},
    {"VorinBitSize", Base::DpxVorin, [](Bytes& f) { f[DpxHeader::kBitSize] = 8; }, 204,
     detailWord(ContainerParserDetail::VorinBitSize)},
    {"LittleEndianWithoutCameraText", Base::DpxLittle, [](Bytes& f) { f[DpxHeader::kUserData + 40] = 'p'; }, 203,
     detailWord(ContainerInterfaceDetail::NoVendorText)},
    {"PellcamPacking", Base::DpxLittle, [](Bytes& f) { putLe16(f, DpxHeader::kPacking, 17); }, 101,
     detailWord(ContainerParserDetail::PellcamPacking)},
    {"PellcamBitSize", Base::DpxLittle, [](Bytes& f) { f[DpxHeader::kBitSize] = 16; }, 204,
     detailWord(ContainerParserDetail::PellcamBitSize)},
    {"DpxImageNotDru", Base::DpxLittle, [](Bytes& f) { f[DpxHeader::kUserData + 200] = 'X'; }, 101,
     detailWord(DecoderDetail::NotDru)},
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
    // Parts is 1 and acceptCorrupted is set, so these failures happen with the most lenient flag
    // and still refuse the file.
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 1, true), c.code);
    EXPECT_EQ(holva_dru_error_detail_code(), c.detail);
    EXPECT_EQ(ctx, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, Recognition, ::testing::ValuesIn(kRecognitionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Confirms that every failure in the table comes from its mutation and not from the base file
// itself.
TEST(Recognition, EveryBaseFileIsAccepted)
{
    for (Base base : {Base::Raw, Base::RawNoTrailer, Base::DpxLittle, Base::DpxBig, Base::DpxVorin}) {
        EXPECT_EQ(convert(baseFile(base)).created, HOLVA_DRU_OK) << static_cast<int>(base);
    }
}

// A null context pointer, null data or zero parts are each refused with 201 and leave ctx null.
// The size query answers 0 for a null context, and destroy accepts null.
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
        // Every length from 0 to 63 is tried, then every 37th length (64, 101, 138 and so on) up
        // to one byte short of the whole file.
        for (size_t length = 0; length < whole.size(); length += length < 64 ? 1 : 37) {
            const Bytes file(whole.begin(), whole.begin() + length);
            holva_dru_file_decode_ctx* ctx = nullptr;
            EXPECT_NE(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, true), 0)
                << "base " << static_cast<int>(base) << " length " << length;
            // Destroying unconditionally frees any context that a short file did produce. It also
            // relies on destroy accepting null, as shown above.
            holva_dru_file_decode_destroy(ctx);
        }
    }
}

// ---- damaged frames and writing ------------------------------------------------------------

TEST(CorruptedFrames, AreDeliveredOnlyWithTheFlag)
{
    // Chunk 4 is dropped from an otherwise valid frame. Without the flag, creation returns 105 and
    // leaves no context.
    Frame frame = FrameBuilder::fromPlanes(makePlanes(16, 3, 12, 8), 12).build();
    dropChunk(frame, 4);
    const Bytes file = buildRawContainer({}, frame.bytes);
    holva_dru_file_decode_ctx* ctx = nullptr;
    EXPECT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, false), 105);
    EXPECT_EQ(ctx, nullptr);

    // With the flag set, creation reports HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM but still gives a
    // context, and every part writes successfully.
    const FileRun run = convert(file, 2, true);
    EXPECT_EQ(run.created, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    for (int32_t r : run.results)
        EXPECT_EQ(r, HOLVA_DRU_OK); // a missing row decodes as zeros
    // The image after the header must equal a direct decode of the same damaged frame.
    EXPECT_EQ(bytesAt(run.output, RawHeader::kSize, run.output.size() - RawHeader::kSize),
              decodeFrame(frame.bytes, HOLVA_DRU_IMAGE_PACKED12).image);
}

TEST(Writing, PartsOtherThanZeroLeaveHeaderAndTrailerAlone)
{
    // Only section 3 is given bytes, so the trailer is exactly its 6 bytes at the end of the
    // output.
    RawContainerSpec spec;
    spec.sections[2] = Bytes(6, 0x33);
    const Bytes file = buildRawContainer(spec, frameOf(12));
    holva_dru_file_decode_ctx* ctx = nullptr;
    ASSERT_EQ(holva_dru_file_decode_ctx_new_from_encoded_file(&ctx, file.data(), file.size(), 2, false), 0);
    Bytes output(holva_dru_file_decode_sizeof_output_vendor_file(ctx), 0xEE);
    // Writing part 1 of 2 leaves the header and the trailer at 0xEE, which shows that only part 0
    // writes them.
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size(), 1), 0);
    EXPECT_EQ(bytesAt(output, 0, RawHeader::kSize), Bytes(RawHeader::kSize, 0xEE));
    EXPECT_EQ(bytesAt(output, output.size() - 6, 6), Bytes(6, 0xEE));

    // A buffer one byte short of the reported size is refused with OutputTooSmall. A part index
    // equal to the part count is refused with 201.
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size() - 1, 0), 202);
    EXPECT_EQ(holva_dru_error_detail_code(), detailWord(ContainerInterfaceDetail::OutputTooSmall));
    EXPECT_EQ(holva_dru_file_decode_execute_vendor_file(ctx, output.data(), output.size(), 2), 201);
    holva_dru_file_decode_destroy(ctx);
}

} // namespace
