/*
 * Turns a DRU frame into a decode context in three stages. First it checks the 13-byte stream
 * header and the four 10-byte component records. Next it refuses depths and image sizes the
 * library does not decode. Last it walks the row chunks that start at byte 53, recording each
 * row's coded byte range in its plane's row table. The four planes all take the geometry of record
 * 0, once all records are shown to agree. A damaged chunk sequence does not stop the parse. It
 * only changes the result to the corrupted-bitstream code, and the context is still returned.
 */
#include "FrameParser.h"

#include <bit>
#include <cstring>
#include <limits>

#include "ByteReader.h"
#include "ErrorDetail.h"
#include "ImageTypes.h"
#include "holva_dru.h"

namespace dru {
namespace {

// Each mask picks header bits whose count must be even. The last mask covers all 64 bits, so the
// whole header must also have even parity.
constexpr uint64_t kChunkCheckMasks[7] = {
    0xFFFFFFFE00000040, 0xFFFF0001FFFC0020, 0xFF00FF01FE03F810, 0xF0F0F0F1E1E3C708,
    0xCCCCCCCD999B3684, 0xAAAAAAAB5556AD82, 0xFFFFFFFFFFFFFFFF,
};
constexpr uint64_t kChunkMarker = 0x524F; // "RO"
// The largest accepted plane width or height. Doubled in 64 bits by `isSupportedImage`, it still
// fits easily.
constexpr uint32_t kMaxPlaneExtent = 0x7FFFFFFF;

using Detail = DecoderDetail;

bool isAcceptedLetter(uint8_t letter)
{
    // The search length of 9 covers exactly the nine letters and stops before the string's
    // terminating NUL.
    return letter != 0 && std::memchr("?RGBgAUVY", letter, 9) != nullptr;
}

bool isSupportedDepth(uint8_t bits)
{
    // Depths 8, 10 and 12 to 16 are decoded, and every other depth, such as 9 or 11, is refused.
    switch (bits) {
    case 8:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return true;
    default:
        return false;
    }
}

struct PlaneGeometry {
    uint32_t width;
    uint32_t height;
    uint8_t bits;
};

// Checks the four component records in order; fills `geometry` from record 0.
int32_t checkRecords(ByteReader frame, uint32_t outputType, PlaneGeometry& geometry)
{
    // Record i starts at byte 13 + 10i, so record 3 covers bytes 43 to 52 and ends at
    // `kFirstChunkOffset` (53). The caller has already checked that the frame reaches byte 53.
    // Each record reads one letter byte, a 4-byte width, a 4-byte height and one depth byte.
    for (uint32_t i = 0; i < kPlaneCount; ++i) {
        ByteReader record = frame.sub(kStreamHeaderSize + i * kComponentRecordSize, kComponentRecordSize);
        const uint8_t letter = record.u8();
        const uint32_t width = record.u32();
        const uint32_t height = record.u32();
        const uint8_t bits = record.u8();
        if (!isAcceptedLetter(letter))
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::RecordLetter);
        // The last test keeps width × height × bits within 64 bits before any size is derived from
        // them.
        if (width == 0 || height == 0 || width > kMaxPlaneExtent || height > kMaxPlaneExtent || bits == 0 ||
            bits > 63 || width > std::numeric_limits<uint64_t>::max() / bits / height)
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::RecordGeometry);
        // Record 0 sets the reference geometry. Each later record is first checked on its own and
        // then compared with record 0, so malformed records are reported as invalid before a mere
        // mismatch is reported as unsupported.
        if (i == 0) {
            geometry = {width, height, bits};
        } else if (width != geometry.width || height != geometry.height || bits != geometry.bits) {
            return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, Detail::RecordsDiffer);
        }
        if (!isSupportedDepth(bits))
            return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, Detail::UnsupportedDepth);
        // The output type is the caller's choice, so a depth it cannot hold is reported as an
        // argument error.
        if (bits > imageTypeInfo(outputType).maxSourceBits)
            return fail(HOLVA_DRU_ERROR_INVALID_ARGUMENTS, Detail::DepthAboveOutputType);
    }
    return HOLVA_DRU_OK;
}

// Refuses images this library does not decode: a decoded size of 2^32 bits or more, and image
// widths at which the packed rows of the output type would share bytes with their neighbours.
bool isSupportedImage(const PlaneGeometry& geometry, uint32_t outputType)
{
    // The output is sized as an image twice the plane width and height. For example, planes of
    // 2048×1080 give a 4096×2160 image, and 4096 is then tested against the output type's row
    // width multiple.
    const uint64_t width = 2 * uint64_t{geometry.width};
    const uint64_t height = 2 * uint64_t{geometry.height};
    const uint64_t bytes = outputSize(outputType, width, height);
    if (bytes >= kMaxOutputBits / 8)
        return false;
    return width % imageTypeInfo(outputType).rowWidthMultiple == 0;
}

// Position of the first "R" directly followed by "O" at or after `from`, or the frame size.
uint64_t findChunkMarker(const ByteReader& frame, uint64_t from)
{
    const uint8_t* data = frame.data();
    const uint64_t size = frame.size();
    while (from < size) {
        // `memchr` jumps straight to the next "R", and only then is the following byte checked. An
        // "R" in the last byte cannot start a marker, and the search resumes just after each "R"
        // that fails.
        const void* hit = std::memchr(data + from, 'R', size - from);
        if (!hit)
            break;
        const uint64_t at = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - data);
        if (at + 1 < size && data[at + 1] == 'O')
            return at;
        from = at + 1;
    }
    return size;
}

// Assigns row chunks to the (plane, row) slots in the layout's order, resynchronising after
// damage. Returns true when the frame was damaged (rows missing or the last chunk cut short).
class ChunkWalker {
public:
    // The walker keeps references only, so the frame and the context must outlive it. `parseFrame`
    // uses it as a temporary.
    ChunkWalker(const ByteReader& frame, holva_dru_decode_ctx& ctx)
        : m_frame(frame)
        , m_ctx(ctx)
    {
    }

    bool walk()
    {
        const uint32_t height = m_ctx.planes[0].height;
        // Layout 0 takes every row of plane 0, then of plane 1, and so on. Layout 1 interleaves
        // the four planes row by row. Slot numbers follow that order: plane 2 row 5 expects
        // sequence 2·height + 5 in layout 0 and 5·4 + 2 = 22 in layout 1.
        if (m_ctx.layout == 0) {
            for (uint32_t plane = 0; plane < kPlaneCount && !m_ended; ++plane)
                for (uint32_t row = 0; row < height && !m_ended; ++row)
                    visit(plane, row);
        } else {
            for (uint32_t row = 0; row < height && !m_ended; ++row)
                for (uint32_t plane = 0; plane < kPlaneCount && !m_ended; ++plane)
                    visit(plane, row);
        }
        // A last chunk whose declared length runs past the frame end still had its range recorded.
        // It only marks the frame as damaged.
        if (m_pos > m_frame.size())
            m_corrupted = true;
        return m_corrupted;
    }

private:
    void visit(uint32_t plane, uint32_t row)
    {
        uint64_t header = 0;
        for (;;) {
            // Fewer than 8 bytes left means no further header can exist, so every remaining slot
            // stays missing.
            if (m_pos > m_frame.size() || m_frame.size() - m_pos < kChunkHeaderSize) {
                m_corrupted = true;
                m_ended = true;
                return;
            }
            header = m_frame.peekU64At(m_pos);
            if (isValidChunkHeader(header))
                break;
            m_corrupted = true;
            // A rejected header is skipped by at least its 8 bytes, and the search resumes at the
            // next "RO" pair. If none is found, the position becomes the frame size, and the test
            // above then ends the walk.
            m_pos = findChunkMarker(m_frame, m_pos + kChunkHeaderSize);
        }
        // The header fields are the marker in bits 63 to 48, the sequence in bits 47 to 32, the
        // payload length in bits 31 to 8 (at most 2^24 − 1 bytes) and the check byte in bits 7 to
        // 0.
        const uint16_t sequence = static_cast<uint16_t>(header >> 32);
        const uint64_t length = (header >> 8) & 0xFFFFFF;
        // On a mismatch the position does not move, so the same chunk is tried against the next
        // slot. For example, if chunk 5 is lost, slot 5 sees sequence 6 and stays missing, and
        // slot 6 then takes chunk 6. The sequence and `m_expected` both count modulo 2^16, so they
        // stay aligned past 65535 slots.
        if (sequence == m_expected) {
            const uint64_t start = m_pos + kChunkHeaderSize;
            m_ctx.planes[plane].rows[row] = {start, start + length};
            m_pos = start + length;
        } else {
            m_corrupted = true; // the slot stays missing; the chunk is offered to the next slot
        }
        ++m_expected;
    }

    const ByteReader& m_frame;
    holva_dru_decode_ctx& m_ctx;
    // Chunks start right after the four component records.
    uint64_t m_pos = kFirstChunkOffset;
    uint16_t m_expected = 0;
    bool m_corrupted = false;
    bool m_ended = false;
};

} // namespace

bool isValidChunkHeader(uint64_t header)
{
    // The cheap tests on the check bit and the marker come first, and the seven parity tests run
    // only when both pass.
    if ((header & 0x80) == 0 || (header >> 48) != kChunkMarker)
        return false;
    for (uint64_t mask : kChunkCheckMasks)
        if (std::popcount(header & mask) % 2 != 0)
            return false;
    return true;
}

int32_t parseFrame(const uint8_t* data, uint64_t frameSize, uint32_t outputType, uint32_t parts,
                   std::unique_ptr<holva_dru_decode_ctx>& out)
{
    ByteReader frame(data, frameSize);
    // The 13 header bytes must all be present before any field is read.
    if (frameSize < kStreamHeaderSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::FrameShorterThanHeader);

    ByteReader header = frame.sub(0, kStreamHeaderSize);
    const uint32_t magic = header.u32();
    if (magic != 0x44525530)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, Detail::NotDru);
    const uint8_t version = header.u8();
    // Only version 1 is parsed. Neither version code records a detail.
    if (version > 1)
        return HOLVA_DRU_ERROR_VERSION_TOO_HIGH;
    if (version == 0)
        return HOLVA_DRU_ERROR_VERSION_TOO_LOW;
    const uint32_t profile = header.u32();
    const uint8_t reserved = header.u8();
    const uint8_t componentCount = header.u8();
    const uint8_t layout = header.u8();
    const uint8_t flag = header.u8();
    // Values outside their field's range make the bitstream invalid. Of the in-range values, only
    // four components with the flag set are decoded, and the rest are reported as not supported.
    if (reserved != 0 || componentCount == 0 || layout > 1 || flag > 1)
        return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::HeaderFields);
    if (componentCount != kPlaneCount || flag == 0)
        return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, Detail::UnsupportedComponents);
    // The component records need the frame to reach byte 53.
    if (frameSize < kFirstChunkOffset)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::FrameShorterThanRecords);

    PlaneGeometry geometry{};
    if (const int32_t result = checkRecords(frame, outputType, geometry); result != HOLVA_DRU_OK)
        return result;
    // This refusal records no detail.
    if (!isSupportedImage(geometry, outputType))
        return HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED;

    auto ctx = std::make_unique<holva_dru_decode_ctx>();
    ctx->profile = profile;
    ctx->layout = layout;
    ctx->outputType = outputType;
    ctx->stream = data;
    ctx->streamSize = frameSize;
    ctx->parts = parts;
    // Every plane copies record 0's geometry, which `checkRecords` proved all four records share.
    // Each plane's row table gets one entry per row.
    ctx->planes.resize(kPlaneCount);
    for (DruPlane& plane : ctx->planes) {
        plane.width = geometry.width;
        plane.height = geometry.height;
        plane.bits = geometry.bits;
        plane.rows = RowTable(geometry.height);
    }

    const bool corrupted = ChunkWalker(frame, *ctx).walk();
    // A context that fails the shape check is discarded with an internal error, and `out` stays
    // empty.
    if (!isConsistent(*ctx))
        return HOLVA_DRU_ERROR_INTERNAL;
    out = std::move(ctx);
    // A damaged frame still hands out its context, and the slots the walk could not fill stay
    // missing in the row tables.
    return corrupted ? HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM : HOLVA_DRU_OK;
}

} // namespace dru
