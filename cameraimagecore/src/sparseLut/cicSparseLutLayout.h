#pragma once

#include "sparseLut/cicSparseLut.h"

#include <cstdint>
#include <vector>

namespace camera_image_core {

// The segments of a sparse LUT over a given number of codes.
struct SparseLutLayout {
    std::vector<uint64_t> knots;          // first code of every segment, in section order
    std::vector<uint8_t> segmentSizeLog2; // one per section
};

// Checks the configuration (CicSignal 3 "Problematic Sparse LUT configuration."), that every
// section is a power of two wide when the last one ends at codes (CicSignal 3 "Invalid section
// widths computed.") and that no segment is narrower than 2^subSegmentLevels codes (CicSignal 3,
// kNarrowSparseLutSegmentsMessage), and cuts the sections into their segments.
SparseLutLayout makeSparseLutLayout(const SparseLutConfig& config, uint64_t codes);

inline constexpr const char* kNarrowSparseLutSegmentsMessage =
    "Sparse LUT segments must be at least 2^subSegmentLevels codes wide.";

} // namespace camera_image_core
