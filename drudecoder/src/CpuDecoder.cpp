/*
 * Decodes the image rows of one part of a frame on the CPU. The image is twice the plane size in
 * each direction. Each image row r takes plane row r/2 from planes 0 and 1 for even rows, or from
 * planes 2 and 3 for odd rows. A row is either decoded straight into the output by a 16-bit word
 * decoder, or decoded into two scratch plane arrays and then packed into the output type. AVX2
 * decoders replace the portable ones only when the build has that path and it is active, and rows
 * with a missing span always use the portable pair decoder. Damage in any row makes the part
 * report a corrupted bitstream.
 */
#include "CpuDecoder.h"

#include <vector>

#include "DecoderPath.h"
#include "ImageTypes.h"
#include "RowDecoder.h"
#include "RowDecoderAvx2.h"
#include "RowPackers.h"
#include "holva_dru.h"

namespace dru {
namespace {

using PairDecoder = bool (*)(const PlaneRowInput&, uint16_t*, const PlaneRowInput&, uint16_t*);
using WordRowDecoder = bool (*)(const PlaneRowInput&, const PlaneRowInput&, uint16_t, uint8_t*);

// The row decoders of one part: `pair` decodes into the two plane arrays for a packer; `words`,
// when set, writes a row of a 16-bit type directly. Missing rows always go to the portable decoder.
struct RowDecoders {
    // May be the AVX2 decoder; used for rows whose spans are both present.
    PairDecoder pair;
    // Always the portable decoder, so rows with a missing span still decode.
    PairDecoder portablePair;
    // Null unless the AVX2 path is active and the output is in 16-bit words.
    WordRowDecoder words;
};

template <bool kWideLanes>
RowDecoders selectRowDecoders([[maybe_unused]] bool sixteenBitWords)
{
    // Without the AVX2 path both pair decoders are portable and no direct word decoder is set.
    RowDecoders decoders{decodePlaneRowPair<kWideLanes>, decodePlaneRowPair<kWideLanes>, nullptr};
#if DRU_HAS_AVX2_PATH
    if (activeDecoderPath() == DecoderPath::Avx2) {
        decoders.pair = decodePlaneRowPairAvx2<kWideLanes>;
        if (sixteenBitWords)
            decoders.words = decodeRowTo16BitAvx2<kWideLanes>;
    }
#endif
    return decoders;
}

} // namespace

int32_t decodePart(const holva_dru_decode_ctx& ctx, uint8_t* output, uint32_t part)
{
    const uint32_t width = ctx.planes[0].width;
    const uint64_t imageWidth = 2 * uint64_t{width};
    const uint64_t imageHeight = 2 * uint64_t{ctx.planes[0].height};
    // An empty part returns at once without touching the output.
    const PartRows rows = partRows(imageHeight, ctx.parts, part);
    if (rows.count == 0)
        return HOLVA_DRU_OK;

    // A non-zero word mask marks output types written as 16-bit words, which the direct word
    // decoder can produce.
    const RowPacking packing = selectRowPacking(ctx.outputType, ctx.profile == kProfileHvs0);
    // 16-bit output keeps list values in 32-bit lanes; the other types cut them to 16 bits.
    const RowDecoders decoders = ctx.outputType == HOLVA_DRU_IMAGE_16BIT
                                     ? selectRowDecoders<true>(true)
                                     : selectRowDecoders<false>(packing.wordMask != 0);
    // Each scratch plane array holds this many samples, a whole number of groups.
    const uint64_t laneCount = groupCount(width) * kGroupSamples;
    std::vector<uint16_t> lanes;
    uint16_t* even = nullptr;
    uint16_t* odd = nullptr;

    bool damaged = false;
    for (uint64_t r = rows.first; r < rows.first + rows.count; ++r) {
        // Example: image row 5 reads plane row 2 of planes 2 and 3, and row 4 reads plane row 2 of
        // planes 0 and 1.
        const uint32_t planeRow = static_cast<uint32_t>(r >> 1);
        const DruPlane& planeA = ctx.planes[(r & 1) * 2];
        const DruPlane& planeB = ctx.planes[(r & 1) * 2 + 1];
        const PlaneRowInput a{ctx.stream, ctx.streamSize, planeA.rows[planeRow], width, planeA.bits};
        const PlaneRowInput b{ctx.stream, ctx.streamSize, planeB.rows[planeRow], width, planeB.bits};
        uint8_t* dst = output + rowOffset(ctx.outputType, imageWidth, imageHeight, r);
        const bool missing = a.span.missing() || b.span.missing();
        // A row with a missing span skips the direct path and goes to the portable pair decoder
        // below.
        if (decoders.words && !missing) {
            // Straight into the output row, in the pair's stream order.
            damaged |= packing.oddPlaneFirst ? decoders.words(b, a, packing.wordMask, dst)
                                             : decoders.words(a, b, packing.wordMask, dst);
            continue;
        }
        // The scratch arrays are allocated only when the first row needs packing, so rows written
        // directly allocate nothing.
        if (lanes.empty()) {
            lanes.resize(2 * laneCount);
            even = lanes.data();
            odd = lanes.data() + laneCount;
        }
        // Damage from each row is combined with the earlier rows, so one bad row marks the whole
        // part.
        damaged |= (missing ? decoders.portablePair : decoders.pair)(a, even, b, odd);
        // The plane order given to the packer follows the same order as the direct word path.
        if (packing.oddPlaneFirst)
            packing.packer(odd, even, width, dst);
        else
            packing.packer(even, odd, width, dst);
    }
    return damaged ? HOLVA_DRU_ERROR_CORRUPTED_BITSTREAM : HOLVA_DRU_OK;
}

} // namespace dru
