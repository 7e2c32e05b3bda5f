#include "CpuDecoder.h"

#include <vector>

#include "ImageTypes.h"
#include "RowDecoder.h"
#include "RowPackers.h"
#include "holva_dru.h"

namespace dru {

int32_t decodePart(const holva_dru_decode_ctx& ctx, uint8_t* output, uint32_t part)
{
    const uint32_t width = ctx.planes[0].width;
    const uint64_t imageWidth = 2 * uint64_t{width};
    const uint64_t imageHeight = 2 * uint64_t{ctx.planes[0].height};
    const PartRows rows = partRows(imageHeight, ctx.parts, part);
    if (rows.count == 0)
        return HOLVA_DRU_OK;

    // 16-bit output keeps list values in 32-bit lanes; the other types cut them to 16 bits.
    const auto decodeRow =
        ctx.outputType == HOLVA_DRU_IMAGE_16BIT ? decodePlaneRowPair<true> : decodePlaneRowPair<false>;
    const RowPacking packing = selectRowPacking(ctx.outputType, ctx.profile == kProfileHvs0);
    const uint64_t laneCount = groupCount(width) * kGroupSamples;
    std::vector<uint16_t> lanes(2 * laneCount);
    uint16_t* even = lanes.data();
    uint16_t* odd = lanes.data() + laneCount;

    bool damaged = false;
    for (uint64_t r = rows.first; r < rows.first + rows.count; ++r) {
        const uint32_t planeRow = static_cast<uint32_t>(r >> 1);
        const DruPlane& planeA = ctx.planes[(r & 1) * 2];
        const DruPlane& planeB = ctx.planes[(r & 1) * 2 + 1];
        damaged |= decodeRow({ctx.stream, ctx.streamSize, planeA.rows[planeRow], width, planeA.bits}, even,
                             {ctx.stream, ctx.streamSize, planeB.rows[planeRow], width, planeB.bits}, odd);
        uint8_t* dst = output + rowOffset(ctx.outputType, imageWidth, imageHeight, r);
        if (packing.oddPlaneFirst)
            packing.packer(odd, even, width, dst);
        else
            packing.packer(even, odd, width, dst);
    }
    return damaged ? HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM : HOLVA_DRU_OK;
}

} // namespace dru
