#include "ContainerParser.h"

#include <algorithm>
#include <string_view>

#include "ByteReader.h"
#include "ErrorDetail.h"
#include "holva_dru.h"

namespace dru {
namespace {

int32_t fail(int32_t code, uint32_t number)
{
    return failWithDetail(code, kAreaContainerParser, number);
}

// A failed check that falls through to another kind: its detail stays recorded.
bool fallThrough(uint32_t number)
{
    setErrorDetail(holva_dru_get_version(), kAreaContainerParser, number);
    return false;
}

constexpr uint32_t kAbsent = 0xFFFFFFFF;
constexpr uint32_t kSection2Present = 0x10000000;
constexpr uint32_t kDruCodedFormat = 6;

// A trailer section size field; 0xFFFFFFFF counts as 0.
uint64_t sectionSize(uint32_t field)
{
    return field == kAbsent ? 0 : field;
}

bool containsText(const ByteReader& area, std::string_view text)
{
    const uint8_t* begin = area.data();
    const uint8_t* end = begin + area.size();
    return std::search(begin, end, text.begin(), text.end()) != end;
}

// ---- RAW container --------------------------------------------------------------------------

int32_t checkRawTrailer(const ByteReader& header, uint64_t trailerBytes)
{
    const uint32_t presence1 = header.u32At(236);
    const bool present1 = presence1 != 0 && presence1 != kAbsent;
    const bool present2 = header.u32At(320) == kSection2Present;
    const uint64_t size1 = sectionSize(header.u32At(244));
    const uint64_t size2 = sectionSize(header.u32At(328));
    const uint64_t size3 = sectionSize(header.u32At(2084));
    const uint64_t size4 = sectionSize(header.u32At(2096));
    if (trailerBytes == 0) {
        if (present1 && size1 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 80);
        if (present2)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 86);
        if (size3 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 93);
        if (size4 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 101);
        return HOLVA_DRU_OK;
    }
    const uint64_t expected = (present1 ? size1 : 0) + (present2 ? size2 : 0) + size3 + size4;
    if (trailerBytes < expected)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 133);
    if (trailerBytes != expected)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 138);
    return HOLVA_DRU_OK;
}

bool isAcceptedPattern(const ByteReader& header)
{
    for (std::string_view pattern : {"RGGB", "GRBG", "GBRG", "BGGR", "ONOM", "\xFF\xFF\xFF\xFF"})
        if (header.matchesAt(316, pattern))
            return true;
    return false;
}

// Output type of the image data: from the "DXQR" sub-header or, for a bare frame, the variant.
int32_t chooseRawOutputType(const ByteReader& header, const ByteReader& image, holva_dru_file_decode_ctx& ctx)
{
    if (image.size() >= 4 && image.matchesAt(0, "DXQR")) {
        // The sub-header must fit in the image data before its fields are read.
        if (image.size() < kSubHeaderSize)
            return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 244);
        const ByteReader sub = image.withOrder(ByteOrder::Big);
        if (sub.u32At(4) != 16 || sub.u32At(8) != 0)
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, 244);
        switch (sub.u32At(12)) {
        case 1:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED12;
            break;
        case 66:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED12_LE;
            break;
        case 68:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED13_LE;
            break;
        default:
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, 256);
        }
        ctx.hasSubHeader = true;
        return HOLVA_DRU_OK;
    }
    if (image.size() >= 4 && image.matchesAt(0, "DRU0")) {
        const uint32_t variant = header.u32At(356);
        ctx.outputType = variant == 4 || variant == 5 ? HOLVA_DRU_IMAGE_PACKED12_LE : HOLVA_DRU_IMAGE_PACKED12;
        return HOLVA_DRU_OK;
    }
    return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, 273);
}

int32_t recogniseRawContainer(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    // Every fixed field lies in the 4096-byte header: a shorter file cannot hold it.
    if (file.size() < kRawHeaderSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 68);
    const ByteReader header = file.sub(0, kRawHeaderSize);
    if (!header.matchesAt(4, "\x12\x34\x56\x78") || header.u32At(8) != kRawHeaderSize || header.u32At(12) != 3)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 43);
    if (header.u32At(68) != kRawHeaderSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 58);
    const uint64_t imageSize = header.u32At(72);
    if (file.size() - kRawHeaderSize < imageSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 68);
    const uint64_t trailerBytes = file.size() - kRawHeaderSize - imageSize;
    if (const int32_t result = checkRawTrailer(header, trailerBytes); result != HOLVA_DRU_OK)
        return result;
    if (!isAcceptedPattern(header))
        return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, 180);
    if (header.u32At(28) != kDruCodedFormat)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, 232);

    const ByteReader image = file.sub(kRawHeaderSize, imageSize);
    if (const int32_t result = chooseRawOutputType(header, image, ctx); result != HOLVA_DRU_OK)
        return result;
    ctx.kind = ContainerKind::RawContainer;
    ctx.header = header.data();
    ctx.headerSize = kRawHeaderSize;
    ctx.image = image.data();
    ctx.imageSize = imageSize;
    ctx.trailer = image.data() + imageSize;
    ctx.trailerSize = trailerBytes;
    return HOLVA_DRU_OK;
}

// ---- DPX ------------------------------------------------------------------------------------

constexpr uint64_t kDpxFixedHeaderSize = 2048;
constexpr uint16_t kDruPacking = 18;

struct DpxLayout {
    uint64_t headerSize; // 2048 + user data size
    uint8_t bitSize;
    uint16_t packing;
};

// The generic checks shared by every DPX kind; `file` reads in the file's byte order.
int32_t checkDpxHeader(const ByteReader& file, DpxLayout& layout)
{
    // The fields read here lie in the fixed 2048-byte header.
    if (file.size() < kDpxFixedHeaderSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 325);
    if (!file.matchesAt(8, std::string_view("V2.0\0", 5)) || file.u32At(24) != 1664 || file.u32At(28) != 384)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 305);
    layout.headerSize = kDpxFixedHeaderSize + file.u32At(32);
    if (file.u16At(770) != 1 || file.u32At(4) != layout.headerSize || file.u32At(808) != layout.headerSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 315);
    const uint64_t declaredSize = file.u32At(16);
    if (file.size() < declaredSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 325);
    if (file.size() != declaredSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 330);
    // The header with its user data must lie inside the file.
    if (layout.headerSize > declaredSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, 325);
    layout.bitSize = file.u8At(803);
    layout.packing = file.u16At(804);
    return HOLVA_DRU_OK;
}

void setDpxRegions(const ByteReader& file, const DpxLayout& layout, ContainerKind kind, uint32_t outputType,
                   holva_dru_file_decode_ctx& ctx)
{
    ctx.kind = kind;
    ctx.header = file.data();
    ctx.headerSize = layout.headerSize;
    ctx.image = file.data() + layout.headerSize;
    ctx.imageSize = file.size() - layout.headerSize;
    ctx.outputType = outputType;
}

ByteReader userData(const ByteReader& file, const DpxLayout& layout)
{
    return file.sub(kDpxFixedHeaderSize, layout.headerSize - kDpxFixedHeaderSize);
}

int32_t recogniseBigEndianDpx(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    DpxLayout layout{};
    if (const int32_t result = checkDpxHeader(file, layout); result != HOLVA_DRU_OK)
        return result;
    if (!containsText(userData(file, layout), "ZibbCAM"))
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 359);
    // The top two bits of the packing field carry the colour filter phase.
    if ((layout.packing & 0x3FFF) != kDruPacking)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, 429);
    if (layout.bitSize != 12)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 437);
    setDpxRegions(file, layout, ContainerKind::DpxZibb, HOLVA_DRU_IMAGE_PACKED12_BE, ctx);
    return HOLVA_DRU_OK;
}

// The "VORIN_RAW" user data layout, read within the user data area. Records the failed check and
// returns false when the file does not have it.
bool hasVorinUserData(const ByteReader& file, const DpxLayout& layout)
{
    const ByteReader user = userData(file, layout);
    constexpr std::string_view kSignature("VORIN_RAW\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32);
    // Bytes 2048 to 2156 of the file: the signature, the phase bytes and the model text.
    if (user.size() < 109 || !user.matchesAt(0, kSignature))
        return fallThrough(464);
    const uint8_t phase = user.u8At(35); // file byte 2083
    if (user.u8At(32) != 0 || phase > 15)
        return fallThrough(471);
    if (!user.matchesAt(101, "KVT X900"))
        return fallThrough(479);
    if (phase >= 4 && phase <= 14)
        return fallThrough(517);
    return true;
}

// Output type of a little-endian DPX kind from its bit size; the detail number for other sizes.
int32_t littleEndianDpxType(const DpxLayout& layout, uint32_t failNumber, uint32_t& type)
{
    switch (layout.bitSize) {
    case 10:
        type = HOLVA_DRU_IMAGE_10BIT_3IN32;
        return HOLVA_DRU_OK;
    case 12:
        type = HOLVA_DRU_IMAGE_PACKED12_LE;
        return HOLVA_DRU_OK;
    default:
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, failNumber);
    }
}

int32_t recogniseLittleEndianDpx(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    DpxLayout layout{};
    if (const int32_t result = checkDpxHeader(file, layout); result != HOLVA_DRU_OK)
        return result;
    uint32_t type = kNoOutputType;
    if (hasVorinUserData(file, layout)) {
        if (layout.packing != kDruPacking)
            return fail(HOLVA_DRU_ERROR_NOT_DRU, 585);
        if (const int32_t result = littleEndianDpxType(layout, 595, type); result != HOLVA_DRU_OK)
            return result;
        setDpxRegions(file, layout, ContainerKind::DpxVorin, type, ctx);
        return HOLVA_DRU_OK;
    }
    if (!containsText(userData(file, layout), "Pellcam35")) {
        fallThrough(622);
        return failWithDetail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, kAreaContainerInterface, 105);
    }
    if (layout.packing != kDruPacking)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, 687);
    if (const int32_t result = littleEndianDpxType(layout, 697, type); result != HOLVA_DRU_OK)
        return result;
    setDpxRegions(file, layout, ContainerKind::DpxPellcam, type, ctx);
    return HOLVA_DRU_OK;
}

} // namespace

int32_t recogniseContainer(const uint8_t* data, uint64_t size, holva_dru_file_decode_ctx& ctx)
{
    const ByteReader file(data, size, ByteOrder::Little);
    if (size >= 4) {
        if (file.matchesAt(0, "QUOR") || file.matchesAt(0, "HLVQ"))
            return recogniseRawContainer(file, ctx);
        if (file.matchesAt(0, "SDPX"))
            return recogniseBigEndianDpx(file.withOrder(ByteOrder::Big), ctx);
        if (file.matchesAt(0, "XPDS"))
            return recogniseLittleEndianDpx(file, ctx);
    }
    return failWithDetail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, kAreaContainerInterface, 118);
}

} // namespace dru
