#include "ContainerWriter.h"

#include <cstring>

#include "ErrorDetail.h"
#include "holva_dru.h"

namespace dru {
namespace {

int32_t fail(int32_t code, uint32_t number)
{
    return failWithDetail(code, kAreaContainerInterface, number);
}

void storeLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void storeBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t loadLe32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint32_t loadBe32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
void storeLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t loadBe16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
void storeBe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v);
}

void addToLe32(uint8_t* p, uint32_t delta)
{
    storeLe32(p, loadLe32(p) + delta);
}

int32_t rewriteRawHeader(const holva_dru_file_decode_ctx& ctx, uint64_t imageBytes, uint8_t* header)
{
    uint32_t formatCode = 0;
    switch (ctx.outputType) {
    case HOLVA_DRU_IMAGE_PACKED12:
        formatCode = 1;
        break;
    case HOLVA_DRU_IMAGE_PACKED12_LE:
        formatCode = 66;
        break;
    case HOLVA_DRU_IMAGE_PACKED13_LE:
        formatCode = 68;
        break;
    default:
        return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 202);
    }
    std::memcpy(header, "QUOR", 4);
    storeLe32(header + 28, formatCode);
    storeLe32(header + 72, static_cast<uint32_t>(imageBytes));
    // Trailer sections keep their place relative to the end of the image data.
    const uint32_t delta = static_cast<uint32_t>(imageBytes - ctx.imageSize);
    const uint32_t presence1 = loadLe32(header + 236);
    if (presence1 != 0 && presence1 != 0xFFFFFFFF)
        addToLe32(header + 240, delta);
    if (loadLe32(header + 320) == 0x10000000)
        addToLe32(header + 324, delta);
    if (loadLe32(header + 2076) == 1)
        addToLe32(header + 2080, delta);
    if (loadLe32(header + 2088) == 1)
        addToLe32(header + 2092, delta);
    // The two numbers of the sub-header, which the uncoded file no longer has.
    if (ctx.hasSubHeader) {
        storeLe32(header + 308, loadBe32(ctx.image + 16));
        storeLe32(header + 312, loadBe32(ctx.image + 20));
    }
    return HOLVA_DRU_OK;
}

} // namespace

int32_t writeContainerFrame(const holva_dru_file_decode_ctx& ctx, uint64_t imageBytes, uint8_t* output)
{
    std::memcpy(output, ctx.header, ctx.headerSize);
    const uint32_t fileSize = static_cast<uint32_t>(imageBytes + ctx.headerSize);
    const uint8_t bitSize = ctx.kind == ContainerKind::RawContainer ? 0 : output[803];
    switch (ctx.kind) {
    case ContainerKind::RawContainer: {
        if (const int32_t result = rewriteRawHeader(ctx, imageBytes, output); result != HOLVA_DRU_OK)
            return result;
        if (ctx.trailerSize != 0)
            std::memcpy(output + ctx.headerSize + imageBytes, ctx.trailer, ctx.trailerSize);
        return HOLVA_DRU_OK;
    }
    case ContainerKind::DpxVorin:
    case ContainerKind::DpxPellcam:
        storeLe32(output + 16, fileSize);
        if (bitSize == 12) {
            storeLe16(output + 804, 0);
        } else if (bitSize == 10) {
            storeLe16(output + 804, 1);
        } else {
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 253);
        }
        return HOLVA_DRU_OK;
    case ContainerKind::DpxZibb:
        storeBe32(output + 16, fileSize);
        if (bitSize != 12)
            return fail(HOLVA_DRU_ERROR_HEADERS_NOT_UNDERSTOOD, 275);
        storeBe16(output + 804, loadBe16(output + 804) & 0xC000); // the colour filter phase stays
        return HOLVA_DRU_OK;
    }
    return HOLVA_DRU_ERROR_FILE_NOT_SUPPORTED;
}

} // namespace dru
