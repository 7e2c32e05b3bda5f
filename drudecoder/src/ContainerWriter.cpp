/*
 * Builds the uncoded copy of a container file around decoded image data. The original header is
 * copied to the start of the output and the fields that described the coded image are rewritten.
 * For the RAW container that means the magic, format code, image size, trailer section offsets
 * and, when present, the sub-header numbers; the original trailer is then placed after the image
 * area. For the DPX kinds it means the file size and packing field. Original field values are
 * always read from ctx.header, never from the partly rewritten output, and the image area between
 * header and trailer is not written here.
 */
#include "ContainerWriter.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ContainerLayout.h"
#include "ErrorDetail.h"
#include "holva_dru.h"

namespace dru {
namespace {

// Adds `delta` (modulo 2^32) to the 32-bit field at `offset` of the source header.
void moveOffset(const ByteReader& source, ByteWriter& output, uint64_t offset, uint32_t delta)
{
    // Reading from the source keeps each offset shifted exactly once. Wraparound lets a negative
    // difference work. Example: a coded image of 1000 bytes decoded to 3000 gives delta 2000, so
    // an offset of 5096 becomes 7096.
    output.u32At(offset, source.u32At(offset) + delta);
}

int32_t rewriteRawHeader(const holva_dru_file_decode_ctx& ctx, uint64_t imageBytes, const ByteReader& source,
                         ByteWriter& output)
{
    // Only the three RAW image types have a format code; any other output type fails before the
    // header is touched further.
    uint32_t formatCode = 0;
    switch (ctx.outputType) {
    case HOLVA_DRU_IMAGE_PACKED12:
        formatCode = FormatCode::kPacked12;
        break;
    case HOLVA_DRU_IMAGE_PACKED12_LE:
        formatCode = FormatCode::kPacked12Le;
        break;
    case HOLVA_DRU_IMAGE_PACKED13_LE:
        formatCode = FormatCode::kPacked13Le;
        break;
    default:
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, ContainerInterfaceDetail::RawOutputTypeNoFormat);
    }
    // The magic is written as "QUOR" even when the source file used "HLVQ".
    output.textAt(RawHeader::kMagic, "QUOR");
    output.u32At(RawHeader::kFormatCode, formatCode);
    output.u32At(RawHeader::kImageSize, static_cast<uint32_t>(imageBytes));
    // Trailer sections keep their place relative to the end of the image data.
    const uint32_t delta = static_cast<uint32_t>(imageBytes - ctx.imageSize);
    // Sections 1 and 2 follow the same presence rules as the parser's trailer check. Sections 3
    // and 4 use their own flag fields. Offsets of absent sections stay as copied.
    const uint32_t presence1 = source.u32At(RawHeader::kSection1Presence);
    if (presence1 != 0 && presence1 != RawHeader::kAbsent)
        moveOffset(source, output, RawHeader::kSection1Offset, delta);
    if (source.u32At(RawHeader::kSection2Presence) == RawHeader::kSection2PresentMark)
        moveOffset(source, output, RawHeader::kSection2Offset, delta);
    if (source.u32At(RawHeader::kSection3Flag) == RawHeader::kSectionFlagSet)
        moveOffset(source, output, RawHeader::kSection3Offset, delta);
    if (source.u32At(RawHeader::kSection4Flag) == RawHeader::kSectionFlagSet)
        moveOffset(source, output, RawHeader::kSection4Offset, delta);
    // The two numbers of the sub-header, which the uncoded file no longer has.
    if (ctx.hasSubHeader) {
        // The coded image begins with the DXQR sub-header, whose size was checked when the file
        // was parsed.
        const ByteReader subHeader(ctx.image, ctx.imageSize, ByteOrder::Big);
        output.u32At(RawHeader::kNumber1, subHeader.u32At(SubHeader::kNumber1));
        output.u32At(RawHeader::kNumber2, subHeader.u32At(SubHeader::kNumber2));
    }
    return HOLVA_DRU_OK;
}

} // namespace

int32_t writeContainerFrame(const holva_dru_file_decode_ctx& ctx, uint64_t imageBytes, uint8_t* output,
                            uint64_t outputSize)
{
    ByteWriter file(output, outputSize, ByteOrder::Little);
    // The header is copied first, so every field not rewritten below keeps its original value.
    file.copyAt(0, ctx.header, ctx.headerSize);
    const ByteReader source(ctx.header, ctx.headerSize, ByteOrder::Little);
    // Cut to the 32-bit file size field; only the DPX kinds store it.
    const uint32_t fileSize = static_cast<uint32_t>(imageBytes + ctx.headerSize);
    switch (ctx.kind) {
    case ContainerKind::RawContainer:
        if (const int32_t result = rewriteRawHeader(ctx, imageBytes, source, file); result != HOLVA_DRU_OK)
            return result;
        // The trailer goes after the decoded image area, where the moved section offsets now
        // point.
        file.copyAt(ctx.headerSize + imageBytes, ctx.trailer, ctx.trailerSize);
        return HOLVA_DRU_OK;
    case ContainerKind::DpxVorin:
    case ContainerKind::DpxPellcam: {
        file.u32At(DpxHeader::kFileSize, fileSize);
        const uint8_t bitSize = source.u8At(DpxHeader::kBitSize);
        // The coded packing value is replaced: 0 for 12-bit data and 1 for 10-bit data.
        if (bitSize == 12) {
            file.u16At(DpxHeader::kPacking, 0);
        } else if (bitSize == 10) {
            file.u16At(DpxHeader::kPacking, 1);
        } else {
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, ContainerInterfaceDetail::VendorDpxBitSize);
        }
        return HOLVA_DRU_OK;
    }
    case ContainerKind::DpxZibb: {
        // A big-endian view over the same output buffer, matching the byte order the Zibb header
        // was read in.
        ByteWriter bigEndianFile = file.withOrder(ByteOrder::Big);
        bigEndianFile.u32At(DpxHeader::kFileSize, fileSize);
        if (source.u8At(DpxHeader::kBitSize) != 12)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, ContainerInterfaceDetail::ZibbDpxBitSize);
        const uint16_t packing = source.withOrder(ByteOrder::Big).u16At(DpxHeader::kPacking);
        bigEndianFile.u16At(DpxHeader::kPacking, packing & DpxHeader::kPhaseBits); // the colour filter phase stays
        return HOLVA_DRU_OK;
    }
    }
    // A kind outside the switch returns the code without recording a detail.
    return HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED;
}

} // namespace dru
