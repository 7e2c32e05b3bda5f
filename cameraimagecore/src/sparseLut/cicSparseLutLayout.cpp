/*
 * Cuts a sparse LUT's code range into segments. Each section runs from its start to the next
 * start, the last to codes, and must be a power of two wide. It is split into its count of equal
 * power-of-two segments, whose first codes become the knots.
 */
#include "sparseLut/cicSparseLutLayout.h"

#include "error/cicExceptions.h"

#include <algorithm>
#include <bit>

namespace camera_image_core {

SparseLutLayout makeSparseLutLayout(const SparseLutConfig& config, uint64_t codes)
{
    const std::vector<int32_t>& starts = config.sectionStarts;
    const std::vector<uint8_t>& counts = config.segmentCounts;
    const bool countsArePowersOfTwo =
        std::all_of(counts.begin(), counts.end(), [](uint8_t count) { return std::has_single_bit(count); });
    if (starts.empty() || starts.size() != counts.size() || !countsArePowersOfTwo || starts.front() < 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Problematic Sparse LUT configuration.");
    }
    SparseLutLayout layout;
    for (size_t s = 0; s < starts.size(); ++s) {
        const int64_t end = s + 1 < starts.size() ? starts[s + 1] : static_cast<int64_t>(codes);
        const int64_t width = end - starts[s];
        if (width <= 0 || !std::has_single_bit(static_cast<uint64_t>(width))) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid section widths computed.");
        }
        // log2 of the width minus log2 of the count. For example, a 1024-code section with 8
        // segments gives 7, segments of 128 codes; a count above the width gives a negative value,
        // which is refused below.
        const int sizeLog2 = std::countr_zero(static_cast<uint64_t>(width)) - std::countr_zero(counts[s]);
        if (sizeLog2 < config.subSegmentLevels) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kNarrowSparseLutSegmentsMessage);
        }
        layout.segmentSizeLog2.push_back(static_cast<uint8_t>(sizeLog2));
        for (uint64_t j = 0; j < counts[s]; ++j) {
            layout.knots.push_back(static_cast<uint64_t>(starts[s]) + (j << sizeLog2));
        }
    }
    return layout;
}

} // namespace camera_image_core
