/*
 * Recognises a container file by its first four bytes and hands it to the RAW, big-endian DPX or
 * little-endian DPX recogniser. Each recogniser checks the fixed header fields and the declared
 * sizes against the real file size. On success it fills the decode context with the container
 * kind, the header, image and trailer regions and the output type, and it writes the context only
 * after every earlier check has passed. Hard failures go through fail with a code and a detail. A
 * check that only rules out one DPX vendor goes through fallThrough, so the next vendor can still
 * be tried.
 */
#include "ContainerParser.h"

#include <algorithm>
#include <string_view>

#include "ByteReader.h"
#include "ContainerLayout.h"
#include "ErrorDetail.h"
#include "holva_dru.h"

namespace dru {
namespace {

using Detail = ContainerParserDetail;

// A failed check that falls through to another kind: its detail stays recorded.
bool fallThrough(Detail detail)
{
    // Keeps the detail without producing a failure code, so the caller can go on to the next
    // candidate kind.
    recordDetail(detail);
    return false;
}

// A trailer section size field; 0xFFFFFFFF counts as 0.
uint64_t sectionSize(uint32_t field)
{
    return field == RawHeader::kAbsent ? 0 : field;
}

// True when the text occurs at any offset in the area, not only at its start.
bool containsText(const ByteReader& area, std::string_view text)
{
    const uint8_t* begin = area.data();
    const uint8_t* end = begin + area.size();
    return std::search(begin, end, text.begin(), text.end()) != end;
}

// ---- RAW container --------------------------------------------------------------------------

int32_t checkRawTrailer(const ByteReader& header, uint64_t trailerBytes)
{
    // The trailer must hold exactly the sections the header declares. Section 1 counts only when
    // its presence field is neither 0 nor the absent mark, and section 2 only when its presence
    // field equals the present mark. Sections 3 and 4 count whenever their size is non-zero.
    // Example: section 1 present with size 100, section 2 absent, size 3 absent and size 4 of 20
    // give 120 expected. A 100-byte trailer is too small, and a 130-byte one is a mismatch.
    const uint32_t presence1 = header.u32At(RawHeader::kSection1Presence);
    const bool present1 = presence1 != 0 && presence1 != RawHeader::kAbsent;
    const bool present2 = header.u32At(RawHeader::kSection2Presence) == RawHeader::kSection2PresentMark;
    // Widened to 64 bits, so the sum of four 32-bit sizes below cannot overflow.
    const uint64_t size1 = sectionSize(header.u32At(RawHeader::kSection1Size));
    const uint64_t size2 = sectionSize(header.u32At(RawHeader::kSection2Size));
    const uint64_t size3 = sectionSize(header.u32At(RawHeader::kSection3Size));
    const uint64_t size4 = sectionSize(header.u32At(RawHeader::kSection4Size));
    // With no trailer, any declared section is an error. A present section 1 of size 0 is still
    // accepted.
    if (trailerBytes == 0) {
        if (present1 && size1 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::Section1WithoutTrailer);
        if (present2)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::Section2WithoutTrailer);
        if (size3 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::Section3WithoutTrailer);
        if (size4 != 0)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::Section4WithoutTrailer);
        return HOLVA_DRU_OK;
    }
    const uint64_t expected = (present1 ? size1 : 0) + (present2 ? size2 : 0) + size3 + size4;
    // Truncation is reported as a buffer error, apart from a header whose sizes disagree with a
    // longer file.
    if (trailerBytes < expected)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::TrailerTooShort);
    if (trailerBytes != expected)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::TrailerSizeMismatch);
    return HOLVA_DRU_OK;
}

bool isAcceptedPattern(const ByteReader& header)
{
    // The pattern field must match one of these six four-byte values.
    for (std::string_view pattern : {"RGGB", "GRBG", "GBRG", "BGGR", "ONOM", "\xFF\xFF\xFF\xFF"})
        if (header.matchesAt(RawHeader::kPattern, pattern))
            return true;
    return false;
}

// Output type of the image data: from the "DXQR" sub-header or, for a bare frame, the variant.
int32_t chooseRawOutputType(const ByteReader& header, const ByteReader& image, holva_dru_file_decode_ctx& ctx)
{
    // The length test comes before the magic is compared.
    if (image.size() >= 4 && image.matchesAt(SubHeader::kMagic, "DXQR")) {
        // The sub-header must fit in the image data before its fields are read.
        if (image.size() < SubHeader::kSize)
            return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::SubHeaderFields);
        // The sub-header fields are read big-endian whatever the file's order.
        const ByteReader sub = image.withOrder(ByteOrder::Big);
        if (sub.u32At(SubHeader::kSizeField) != SubHeader::kSizeFieldValue || sub.u32At(SubHeader::kReserved) != 0)
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::SubHeaderFields);
        switch (sub.u32At(SubHeader::kFormatCode)) {
        case FormatCode::kPacked12:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED12;
            break;
        case FormatCode::kPacked12Le:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED12_LE;
            break;
        case FormatCode::kPacked13Le:
            ctx.outputType = HOLVA_DRU_IMAGE_PACKED13_LE;
            break;
        default:
            return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::SubHeaderFormat);
        }
        // The writer later copies two numbers from this sub-header into the RAW header when this
        // flag is set.
        ctx.hasSubHeader = true;
        return HOLVA_DRU_OK;
    }
    if (image.size() >= 4 && image.matchesAt(0, "DRU0")) {
        const uint32_t variant = header.u32At(RawHeader::kVariant);
        // Variants 4 and 5 give little-endian packed 12-bit; every other variant gives
        // HOLVA_DRU_IMAGE_PACKED12.
        ctx.outputType = variant == 4 || variant == 5 ? HOLVA_DRU_IMAGE_PACKED12_LE : HOLVA_DRU_IMAGE_PACKED12;
        return HOLVA_DRU_OK;
    }
    // Image data that starts with neither marker, or is shorter than 4 bytes, is rejected.
    return fail(HOLVA_DRU_ERROR_INVALID_BITSTREAM, Detail::ImageNotDru);
}

// The checks run in this order: size, identity, image offset, image size, trailer, pattern, format
// code and output type. A truncated file therefore reports a size error before any pattern or
// coding error.
int32_t recogniseRawContainer(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    // Every fixed field lies in the 4096-byte header: a shorter file cannot hold it.
    if (file.size() < RawHeader::kSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::RawFileTooShort);
    const ByteReader header = file.sub(0, RawHeader::kSize);
    if (!header.matchesAt(RawHeader::kByteOrderMark, RawHeader::kByteOrderMarkBytes) ||
        header.u32At(RawHeader::kHeaderSizeField) != RawHeader::kSize ||
        header.u32At(RawHeader::kHeaderFormat) != RawHeader::kHeaderFormatValue)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::RawHeaderIdentity);
    if (header.u32At(RawHeader::kImageOffset) != RawHeader::kSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::RawImageOffset);
    const uint64_t imageSize = header.u32At(RawHeader::kImageSize);
    // The subtraction cannot wrap, because the file is known to hold the header. Example: a
    // 5000-byte file leaves 904 bytes, so an image size of 1000 fails.
    if (file.size() - RawHeader::kSize < imageSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::RawFileTooShort);
    // Everything after the image data is trailer, possibly 0 bytes.
    const uint64_t trailerBytes = file.size() - RawHeader::kSize - imageSize;
    if (const int32_t result = checkRawTrailer(header, trailerBytes); result != HOLVA_DRU_OK)
        return result;
    if (!isAcceptedPattern(header))
        return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, Detail::ColourFilterPattern);
    if (header.u32At(RawHeader::kFormatCode) != FormatCode::kDruCoded)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, Detail::RawNotDruCoded);

    const ByteReader image = file.sub(RawHeader::kSize, imageSize);
    if (const int32_t result = chooseRawOutputType(header, image, ctx); result != HOLVA_DRU_OK)
        return result;
    ctx.kind = ContainerKind::RawContainer;
    ctx.header = header.data();
    ctx.headerSize = RawHeader::kSize;
    ctx.image = image.data();
    ctx.imageSize = imageSize;
    // The trailer starts right at the end of the image data.
    ctx.trailer = image.data() + imageSize;
    ctx.trailerSize = trailerBytes;
    return HOLVA_DRU_OK;
}

// ---- DPX ------------------------------------------------------------------------------------

struct DpxLayout {
    uint64_t headerSize; // the fixed header and the user data
    // The raw bit size field; each kind accepts only 10 or 12 as it needs.
    uint8_t bitSize;
    // The raw packing field. In the big-endian kind its top bits carry the phase.
    uint16_t packing;
};

// The generic checks shared by every DPX kind; `file` reads in the file's byte order.
int32_t checkDpxHeader(const ByteReader& file, DpxLayout& layout)
{
    // The fields read here lie in the fixed 2048-byte header.
    if (file.size() < DpxHeader::kUserData)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::DpxFileTooShort);
    // The version text and the two fixed header-size fields identify a DPX header.
    if (!file.matchesAt(DpxHeader::kVersion, DpxHeader::kVersionText) ||
        file.u32At(DpxHeader::kGenericHeaderSize) != DpxHeader::kGenericHeaderSizeValue ||
        file.u32At(DpxHeader::kIndustryHeaderSize) != DpxHeader::kIndustryHeaderSizeValue)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::DpxHeaderSizes);
    // Formed in 64 bits from the user data start and the declared user data size. The file must
    // have one element, and both the image and the element must start right after the user data.
    // Example: 6144 bytes of user data give 8192.
    layout.headerSize = DpxHeader::kUserData + file.u32At(DpxHeader::kUserDataSize);
    if (file.u16At(DpxHeader::kElements) != 1 || file.u32At(DpxHeader::kImageOffset) != layout.headerSize ||
        file.u32At(DpxHeader::kElementOffset) != layout.headerSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::DpxElementLayout);
    // The file must be exactly the declared size. Fewer bytes is a buffer error and more is a
    // header mismatch.
    const uint64_t declaredSize = file.u32At(DpxHeader::kFileSize);
    if (file.size() < declaredSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::DpxFileTooShort);
    if (file.size() != declaredSize)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::DpxFileSize);
    // The header with its user data must lie inside the file.
    if (layout.headerSize > declaredSize)
        return fail(HOLVA_DRU_ERROR_BUFFER_TOO_SMALL, Detail::DpxFileTooShort);
    layout.bitSize = file.u8At(DpxHeader::kBitSize);
    layout.packing = file.u16At(DpxHeader::kPacking);
    return HOLVA_DRU_OK;
}

// The image is everything after the header and user data. The trailer fields of the context are
// left untouched.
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

// The bytes from the user data start up to headerSize; empty when the declared user data size is
// 0.
ByteReader userData(const ByteReader& file, const DpxLayout& layout)
{
    return file.sub(DpxHeader::kUserData, layout.headerSize - DpxHeader::kUserData);
}

int32_t recogniseBigEndianDpx(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    DpxLayout layout{};
    if (const int32_t result = checkDpxHeader(file, layout); result != HOLVA_DRU_OK)
        return result;
    // The text may appear anywhere in the user data.
    if (!containsText(userData(file, layout), "ZibbCAM"))
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::NoZibbText);
    // The top two bits of the packing field carry the colour filter phase.
    if ((layout.packing & ~DpxHeader::kPhaseBits) != DpxHeader::kDruPacking)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, Detail::ZibbPacking);
    if (layout.bitSize != 12)
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, Detail::ZibbBitSize);
    setDpxRegions(file, layout, ContainerKind::DpxZibb, HOLVA_DRU_IMAGE_PACKED12_BE, ctx);
    return HOLVA_DRU_OK;
}

// The "VORIN_RAW" user data layout, read within the user data area. Records the failed check and
// returns false when the file does not have it.
bool hasVorinUserData(const ByteReader& file, const DpxLayout& layout)
{
    const ByteReader user = userData(file, layout);
    // Bytes 2048 to 2156 of the file: the signature, the phase bytes and the model text.
    if (user.size() < VorinUserData::kMinimumSize ||
        !user.matchesAt(VorinUserData::kSignature, VorinUserData::kSignatureBytes))
        return fallThrough(Detail::NoVorinSignature);
    const uint8_t phase = user.u8At(VorinUserData::kPhase); // file byte 2083
    // A non-zero reserved byte or a phase above 15 rejects the layout.
    if (user.u8At(VorinUserData::kReserved) != 0 || phase > 15)
        return fallThrough(Detail::VorinPhaseBytes);
    if (!user.matchesAt(VorinUserData::kModel, VorinUserData::kModelText))
        return fallThrough(Detail::NoVorinModel);
    // Phases 4 to 14 are rejected, so only phases 0 to 3 and 15 are accepted.
    if (phase >= 4 && phase <= 14)
        return fallThrough(Detail::VorinMidPhase);
    return true;
}

// Output type of a little-endian DPX kind from its bit size; `failure` is recorded for other sizes.
int32_t littleEndianDpxType(const DpxLayout& layout, Detail failure, uint32_t& type)
{
    // Bit size 10 maps to the three-in-32 type and 12 to little-endian packed 12-bit. Other sizes
    // fail with the caller's own detail, so each vendor reports separately.
    switch (layout.bitSize) {
    case 10:
        type = HOLVA_DRU_IMAGE_10BIT_3IN32;
        return HOLVA_DRU_OK;
    case 12:
        type = HOLVA_DRU_IMAGE_PACKED12_LE;
        return HOLVA_DRU_OK;
    default:
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, failure);
    }
}

// The Vorin layout is tried first. When it is absent, its detail stays recorded and the Pellcam
// text is searched instead.
int32_t recogniseLittleEndianDpx(const ByteReader& file, holva_dru_file_decode_ctx& ctx)
{
    DpxLayout layout{};
    if (const int32_t result = checkDpxHeader(file, layout); result != HOLVA_DRU_OK)
        return result;
    // A placeholder until littleEndianDpxType sets the type from the bit size.
    uint32_t type = kNoOutputType;
    if (hasVorinUserData(file, layout)) {
        if (layout.packing != DpxHeader::kDruPacking)
            return fail(HOLVA_DRU_ERROR_NOT_DRU, Detail::VorinPacking);
        if (const int32_t result = littleEndianDpxType(layout, Detail::VorinBitSize, type); result != HOLVA_DRU_OK)
            return result;
        setDpxRegions(file, layout, ContainerKind::DpxVorin, type, ctx);
        return HOLVA_DRU_OK;
    }
    // With neither vendor found, both the Pellcam detail and the no-vendor detail are recorded.
    if (!containsText(userData(file, layout), "Pellcam35")) {
        fallThrough(Detail::NoPellcamText);
        return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, ContainerInterfaceDetail::NoVendorText);
    }
    if (layout.packing != DpxHeader::kDruPacking)
        return fail(HOLVA_DRU_ERROR_NOT_DRU, Detail::PellcamPacking);
    if (const int32_t result = littleEndianDpxType(layout, Detail::PellcamBitSize, type); result != HOLVA_DRU_OK)
        return result;
    setDpxRegions(file, layout, ContainerKind::DpxPellcam, type, ctx);
    return HOLVA_DRU_OK;
}

} // namespace

// The reader starts little-endian. Only the "SDPX" magic switches it to big-endian. Files shorter
// than 4 bytes fall through to the unknown-magic failure.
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
    return fail(HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED, ContainerInterfaceDetail::UnknownMagic);
}

} // namespace dru
