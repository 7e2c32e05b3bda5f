// Frame parsing: header and record checks with their results and detail words, the walk over
// row chunks in both layouts with damaged frames, and the limits on image sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "DecodeRunner.h"
#include "DetailWord.h"
#include "DruFrameBuilder.h"
#include "holva_dru.h"

using namespace TestSupport;
using Detail = dru::DecoderDetail;

namespace {

// A case with this value expects the primed detail word to survive unchanged.
constexpr uint64_t kNoDetail = 0;

// Leaves a known detail word behind, so that checks which record none can be told apart.
uint64_t primeDetail()
{
    // A 4-byte frame is too short for any header, so creation fails and leaves a detail word,
    // which is returned. On failure the context stays null, so there is nothing to destroy.
    holva_dru_decode_ctx* ctx = nullptr;
    const uint8_t tiny[4] = {};
    holva_dru_decode_ctx_new(&ctx, tiny, sizeof tiny, 3, 1);
    return holva_dru_error_detail_code();
}

// mutate edits the builder before the frame is built, and mutateBytes edits the built bytes.
// Either may be null.
struct HeaderCase {
    const char* name;
    std::function<void(FrameBuilder&)> mutate;
    std::function<void(std::vector<uint8_t>&)> mutateBytes;
    uint32_t type;
    int32_t code;
    uint64_t detail; // kNoDetail: the detail word is left unchanged
};
// The row's name, so that the test's name stays the same from build to build.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderChecks : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderChecks, GiveCodeAndDetail)
{
    const HeaderCase& c = GetParam();
    FrameBuilder builder = FrameBuilder::fromPlanes(makePlanes(8, 2, 12, 3), 12);
    if (c.mutate)
        c.mutate(builder);
    std::vector<uint8_t> bytes = builder.build().bytes;
    if (c.mutateBytes)
        c.mutateBytes(bytes);

    const uint64_t before = primeDetail();
    // A non-null pointer to the vector object, never dereferenced, so the test can see whether a
    // failed creation writes null into ctx.
    holva_dru_decode_ctx* ctx = reinterpret_cast<holva_dru_decode_ctx*>(&bytes); // must be overwritten
    // The context is created with 2 parts.
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, bytes.data(), bytes.size(), c.type, 2), c.code);
    // Priming happens right before the call, so an unchanged word shows that the call recorded no
    // detail of its own.
    EXPECT_EQ(holva_dru_error_detail_code(), c.detail == kNoDetail ? before : c.detail);
    if (c.code == HOLVA_DRU_OK) {
        EXPECT_NE(ctx, nullptr);
        holva_dru_decode_destroy(ctx);
    } else {
        EXPECT_EQ(ctx, nullptr);
    }
}

// Truncates the built frame to n bytes. For example, resize(52) is one byte below the 53-byte
// header-only frames built elsewhere.
auto resize(size_t n)
{
    return [n](std::vector<uint8_t>& b) { b.resize(n); };
}
// The function is captured by value because the lambda is stored in the static case table and
// outlives this call.
auto setRecord(int i, std::function<void(ComponentRecord&)> f)
{
    return [i, f](FrameBuilder& b) { f(b.records[i]); };
}
auto setAllRecords(std::function<void(ComponentRecord&)> f)
{
    return [f](FrameBuilder& b) {
        for (ComponentRecord& r : b.records)
            f(r);
    };
}

// Each case starts from a valid 8 × 2 frame with 12-bit samples, decoded as type 3, and changes a
// single thing. In SizeInBitsOverflows, about 2^31 × 2^31 × 63 exceeds 2^64.
const HeaderCase kHeaderCases[] = {
    {"Valid", nullptr, nullptr, 3, HOLVA_DRU_OK, kNoDetail},
    {"ShorterThanStreamHeader", nullptr, resize(12), 3, 202, detailWord(Detail::FrameShorterThanHeader)},
    {"WrongMagic", [](FrameBuilder& b) { b.header.magic = "DRV0"; }, nullptr, 3, 101, 0x00050200000300EBull},
    {"VersionTwo", [](FrameBuilder& b) { b.header.version = 2; }, nullptr, 3, 102, kNoDetail},
    {"VersionZero", [](FrameBuilder& b) { b.header.version = 0; }, nullptr, 3, 106, kNoDetail},
    {"ReservedByteSet", [](FrameBuilder& b) { b.header.reserved = 1; }, nullptr, 3, 104,
     detailWord(Detail::HeaderFields)},
    {"ComponentCountZero", [](FrameBuilder& b) { b.header.componentCount = 0; }, nullptr, 3, 104,
     detailWord(Detail::HeaderFields)},
    {"LayoutTwo", [](FrameBuilder& b) { b.header.layout = 2; }, nullptr, 3, 104, detailWord(Detail::HeaderFields)},
    {"FlagTwo", [](FrameBuilder& b) { b.header.flag = 2; }, nullptr, 3, 104, detailWord(Detail::HeaderFields)},
    {"ComponentCountThree", [](FrameBuilder& b) { b.header.componentCount = 3; }, nullptr, 3, 203,
     detailWord(Detail::UnsupportedComponents)},
    {"FlagZero", [](FrameBuilder& b) { b.header.flag = 0; }, nullptr, 3, 203,
     detailWord(Detail::UnsupportedComponents)},
    {"ShorterThanRecords", nullptr, resize(52), 3, 202, detailWord(Detail::FrameShorterThanRecords)},
    {"UnknownLetter", setRecord(2, [](ComponentRecord& r) { r.letter = 'X'; }), nullptr, 3, 104,
     detailWord(Detail::RecordLetter)},
    {"WidthZero", setRecord(1, [](ComponentRecord& r) { r.width = 0; }), nullptr, 3, 104,
     detailWord(Detail::RecordGeometry)},
    {"HeightTwoToThe31", setRecord(0, [](ComponentRecord& r) { r.height = 0x80000000; }), nullptr, 3, 104,
     detailWord(Detail::RecordGeometry)},
    {"BitsZero", setRecord(3, [](ComponentRecord& r) { r.bits = 0; }), nullptr, 3, 104,
     detailWord(Detail::RecordGeometry)},
    {"BitsSixtyFour", setRecord(0, [](ComponentRecord& r) { r.bits = 64; }), nullptr, 3, 104,
     detailWord(Detail::RecordGeometry)},
    {"SizeInBitsOverflows", setRecord(0, [](ComponentRecord& r) { r.width = r.height = 0x7FFFFFFF, r.bits = 63; }),
     nullptr, 3, 104, detailWord(Detail::RecordGeometry)},
    {"WidthDiffersFromFirstRecord", setRecord(1, [](ComponentRecord& r) { r.width = 16; }), nullptr, 3, 203,
     detailWord(Detail::RecordsDiffer)},
    {"BitsDifferFromFirstRecord", setRecord(3, [](ComponentRecord& r) { r.bits = 14; }), nullptr, 3, 203,
     detailWord(Detail::RecordsDiffer)},
    {"UnsupportedDepth", setAllRecords([](ComponentRecord& r) { r.bits = 11; }), nullptr, 3, 203,
     detailWord(Detail::UnsupportedDepth)},
    {"DepthAboveOutputType", nullptr, nullptr, HOLVA_DRU_IMAGE_PACKED10, 201, detailWord(Detail::DepthAboveOutputType)},
    {"DepthAboveEightBitOutput", nullptr, nullptr, HOLVA_DRU_IMAGE_8BIT, 201, detailWord(Detail::DepthAboveOutputType)},
    // Refused by this library without a detail: images of 2^32 bits or more, and widths whose
    // packed rows would share bytes.
    {"ImageOfTwoToThe32Bits", setAllRecords([](ComponentRecord& r) { r.width = 0x8000, r.height = 0x2000; }), nullptr,
     3, 203, kNoDetail},
    {"HugeDeclaredHeight", setAllRecords([](ComponentRecord& r) { r.height = 0x7FFFFFFF; }), nullptr, 3, 203,
     kNoDetail},
    {"Packed12RowsSharingWords", setAllRecords([](ComponentRecord& r) { r.width = 6; }), nullptr,
     HOLVA_DRU_IMAGE_PACKED12, 203, kNoDetail},
    {"Packed13RowsSharingBytes", setAllRecords([](ComponentRecord& r) { r.width = 2; }), nullptr,
     HOLVA_DRU_IMAGE_PACKED13_LE, 203, kNoDetail},
    {"Packed10RowsSharingBytes", setAllRecords([](ComponentRecord& r) { r.width = 7, r.bits = 10; }), nullptr,
     HOLVA_DRU_IMAGE_PACKED10, 203, kNoDetail},
};

INSTANTIATE_TEST_SUITE_P(Frames, HeaderChecks, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContextArguments, AreCheckedWithoutDetail)
{
    const std::vector<uint8_t> bytes = FrameBuilder::fromPlanes(makePlanes(8, 2, 12, 3), 12).build().bytes;
    const uint64_t before = primeDetail();
    // A null context pointer, zero parts, type 12 and null frame data are each refused with 201
    // and no detail.
    EXPECT_EQ(holva_dru_decode_ctx_new(nullptr, bytes.data(), bytes.size(), 3, 1), 201);
    holva_dru_decode_ctx* ctx = nullptr;
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, bytes.data(), bytes.size(), 3, 0), 201);
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, bytes.data(), bytes.size(), 12, 1), 201);
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, nullptr, bytes.size(), 3, 1), 201);
    // None of the refused calls wrote a context.
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(holva_dru_error_detail_code(), before);
}

TEST(ContextSizeLimit, HugeDeclaredHeightCommitsNoRowTables)
{
    // 4 x 2^24 plane rows stay just inside the size limit for 8-bit output: the row tables take
    // 1 GiB of address space, but a 53-byte frame must not make them resident.
    FrameBuilder builder = FrameBuilder::empty(4, 1u << 24, 8);
    const std::vector<uint8_t> bytes = builder.build().bytes;
    ASSERT_EQ(bytes.size(), 53u);
    // Resident pages are the second field of /proc/self/statm, converted to bytes at 4096 per
    // page.
    auto residentBytes = [] {
        std::ifstream statm("/proc/self/statm");
        uint64_t size = 0, resident = 0;
        statm >> size >> resident;
        return resident * 4096;
    };
    const uint64_t before = residentBytes();
    holva_dru_decode_ctx* ctx = nullptr;
    // Creation fails with 105, and the check below bounds how much memory it made resident before
    // failing.
    EXPECT_EQ(holva_dru_decode_ctx_new(&ctx, bytes.data(), bytes.size(), HOLVA_DRU_IMAGE_8BIT, 1), 105);
    // 64 MiB of growth is far below the 1 GiB the row tables would occupy if they were touched.
    EXPECT_LT(residentBytes() - before, uint64_t{64} << 20);
    holva_dru_decode_destroy(ctx);
}

// Row chunk walks on encoder-made frames, checked through the decoded rows: each plane row is
// either found (equal to the encoded samples) or missing (all zero).
class ChunkWalk : public ::testing::TestWithParam<uint8_t> {
protected:
    static constexpr uint32_t kWidth = 16;
    static constexpr uint32_t kHeight = 3;

    // The frame's layout is the test parameter: 0 or 1.
    ChunkWalk()
        : planes(makePlanes(kWidth, kHeight, 12, 11))
        , builder(FrameBuilder::fromPlanes(planes, 12, GetParam()))
    {
    }

    // The samples found in each slot, in chunk order; std::nullopt for a missing row, which must be
    // all zeros (except in slot `cut`).
    std::vector<std::optional<std::pair<uint32_t, uint32_t>>> slotContents(const DecodeRun& run,
                                                                           size_t cut = SIZE_MAX) const
    {
        // For each slot in chunk order, the decoded row is matched against every encoded (plane,
        // row), which records where each chunk's samples landed. A row matching none must be all
        // zeros, except in the cut slot, which may hold a partly decoded row.
        std::vector<std::optional<std::pair<uint32_t, uint32_t>>> contents;
        for (auto [plane, row] : slots()) {
            const std::vector<uint16_t> decoded = planeRowOf16BitImage(run, plane, row);
            std::optional<std::pair<uint32_t, uint32_t>> found;
            for (auto [p, r] : slots()) {
                const auto begin = planes[p].samples.begin() + r * kWidth;
                if (std::equal(decoded.begin(), decoded.end(), begin))
                    found = std::make_pair(p, r);
            }
            if (!found && contents.size() != cut) {
                EXPECT_TRUE(std::all_of(decoded.begin(), decoded.end(), [](uint16_t s) { return s == 0; }));
            }
            contents.push_back(found);
        }
        return contents;
    }
    // The (plane, row) that the chunk at each index encodes, for the current layout.
    std::vector<std::pair<uint32_t, uint32_t>> slots() const { return slotOrder(GetParam(), kHeight); }
    // Contents when chunk i sits in slot i, except for the missing slots.
    std::vector<std::optional<std::pair<uint32_t, uint32_t>>> intactExcept(std::vector<size_t> missing) const
    {
        std::vector<std::optional<std::pair<uint32_t, uint32_t>>> contents;
        for (size_t i = 0; i < slots().size(); ++i)
            contents.push_back(std::find(missing.begin(), missing.end(), i) == missing.end() ? std::optional(slots()[i])
                                                                                             : std::nullopt);
        return contents;
    }

    Planes planes;
    FrameBuilder builder;
};

TEST_P(ChunkWalk, CleanFrame)
{
    // Type 3 is the output that planeRowOf16BitImage reads in slotContents.
    const DecodeRun run = decodeFrame(builder.build().bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_OK);
    EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK);
    EXPECT_EQ(slotContents(run), intactExcept({}));
}

TEST_P(ChunkWalk, DroppedChunkCostsExactlyItsRow)
{
    Frame frame = builder.build();
    // Only slot 5 may come out missing. Every later chunk must still land in its own slot.
    dropChunk(frame, 5);
    const DecodeRun run = decodeFrame(frame.bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    // The decode call still returns OK even though the context reported corruption.
    EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK); // a missing row decodes to zeros without damage
    EXPECT_EQ(slotContents(run), intactExcept({5}));
}

TEST_P(ChunkWalk, FlippedHeaderBitLosesThatRowAndResynchronises)
{
    Frame frame = builder.build();
    // Bit 21 of chunk 4's header is flipped. The walk must drop only that chunk and find chunk 5
    // again.
    flipBit(frame.bytes, 8 * frame.chunks[4].headerOffset + 21);
    const DecodeRun run = decodeFrame(frame.bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    EXPECT_EQ(slotContents(run), intactExcept({4}));
}

TEST_P(ChunkWalk, SequenceJumpLeavesSlotsMissingAndAssignsByNumber)
{
    // The numbers jump by two at chunk 5, so slots 5 and 6 stay empty and chunk i, for i ≥ 5,
    // lands in slot i + 2. That makes slot s ≥ 7 hold slots()[s − 2].
    builder.skipSequence(5, 2); // chunk 5 now carries number 7
    const DecodeRun run = decodeFrame(builder.build().bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    auto expected = intactExcept({5, 6});
    for (size_t slot = 7; slot < expected.size(); ++slot)
        expected[slot] = slots()[slot - 2];
    EXPECT_EQ(slotContents(run), expected);
}

TEST_P(ChunkWalk, TrailingBytesAreIgnored)
{
    std::vector<uint8_t> bytes = builder.build().bytes;
    // Bytes after the last chunk must change neither the result nor any row.
    bytes.insert(bytes.end(), {'R', 'O', 0xFF, 0x00, 0x12});
    const DecodeRun run = decodeFrame(bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_OK);
    EXPECT_EQ(slotContents(run), intactExcept({}));
}

TEST_P(ChunkWalk, OverrunningLastChunkKeepsItsRowAndReadsNoFurther)
{
    const std::vector<uint8_t> full = builder.build().bytes;
    // Dropping the last 3 bytes leaves the final chunk declaring more payload than remains.
    const std::vector<uint8_t> cut(full.begin(), full.end() - 3); // exactly sized: overreads would be caught
    const DecodeRun run = decodeFrame(cut, 3, 2);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    const size_t last = slots().size() - 1;
    const auto [plane, row] = slots()[last];
    // Finds the part that holds the last slot's row. For plane 3, row 2: 2 × 2 + 1 = 5 ≥ 3, so
    // part 1.
    const uint32_t lastPart = row * 2 + (plane >> 1) >= kHeight ? 1 : 0;
    // Only the part containing the overrunning chunk reports corruption. The other part decodes
    // cleanly.
    EXPECT_EQ(run.partResults[lastPart], HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    EXPECT_EQ(run.partResults[1 - lastPart], HOLVA_DRU_OK);
    // Passing last as the cut slot exempts the partly decoded row from the all-zero check.
    const auto contents = slotContents(run, last);
    for (size_t i = 0; i < last; ++i)
        EXPECT_EQ(contents[i], slots()[i]) << "slot " << i;
}

TEST_P(ChunkWalk, HeaderOnlyFrameHasAllRowsMissing)
{
    FrameBuilder empty = FrameBuilder::empty(kWidth, kHeight, 12, GetParam());
    const std::vector<uint8_t> bytes = empty.build().bytes;
    // A header-only frame with these records takes 53 bytes.
    ASSERT_EQ(bytes.size(), 53u);
    const DecodeRun run = decodeFrame(bytes, 3);
    EXPECT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM);
    EXPECT_EQ(run.decodeResult(), HOLVA_DRU_OK);
    // Every output byte must be zero, for every row of every plane.
    EXPECT_TRUE(std::all_of(run.image.begin(), run.image.end(), [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChunkWalk, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Planar" : "RowInterleaved"; });

TEST(ChunkHeaders, EverySingleBitFlipIsRejected)
{
    const Planes planes = makePlanes(16, 1, 12, 5);
    const Frame clean = FrameBuilder::fromPlanes(planes, 12, 1).build();
    // Each of the first 64 bits of chunk 1's header is flipped in turn, and every flip must be
    // caught. In this one-row frame that chunk is plane 1, row 0, and the check below requires
    // that row to be all zeros while planes 0, 2 and 3 decode intact.
    for (size_t bit = 0; bit < 64; ++bit) {
        std::vector<uint8_t> bytes = clean.bytes;
        flipBit(bytes, 8 * clean.chunks[1].headerOffset + bit);
        const DecodeRun run = decodeFrame(bytes, 3);
        ASSERT_EQ(run.contextResult, HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM) << "bit " << bit;
        const std::vector<uint16_t> lost = planeRowOf16BitImage(run, 1, 0);
        EXPECT_TRUE(std::all_of(lost.begin(), lost.end(), [](uint16_t s) { return s == 0; })) << "bit " << bit;
        for (uint32_t plane : {0u, 2u, 3u})
            EXPECT_EQ(planeRowOf16BitImage(run, plane, 0), planes[plane].samples)
                << "bit " << bit << " plane " << plane;
    }
}

} // namespace
