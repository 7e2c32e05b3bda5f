#pragma once

#include "error/cicErrorCode.h"

#include <cstdint>
#include <vector>

namespace camera_image_core {

// A sparse LUT approximates a dense 1D table over the input codes 0 .. 2^b - 1 by segments, as the
// camera's hardware look-up unit evaluates it. The codes are cut into sections, each holding a
// power-of-two number of equally wide segments of power-of-two width. Inside a segment the output
// is the base value, raised by the delta times 1/2 on the upper half of the segment, 1/4 on the
// quarter below it, and so on for subSegmentLevels levels.

// How a sparse LUT is cut and how its values are stored in fixed point.
struct SparseLutConfig {
    SparseLutConfig() = default;
    SparseLutConfig(const int32_t* sectionStarts, const uint8_t* segmentCounts, uint8_t sectionCount,
                    uint8_t subSegmentLevels, uint8_t baseFractionBits, uint8_t baseSigned, uint8_t baseIntegerBits,
                    uint8_t deltaSigned, uint8_t deltaIntegerBits);

    std::vector<int32_t> sectionStarts; // first code of each section, ascending
    std::vector<uint8_t> segmentCounts; // segments of each section, each a power of two
    uint8_t subSegmentLevels = 0;       // halvings of a segment at which the delta contributes
    uint8_t baseFractionBits = 0;       // the delta values have one fraction bit fewer
    uint8_t baseSigned = 0;
    uint8_t baseIntegerBits = 0; // including the sign bit when signed
    uint8_t deltaSigned = 0;
    uint8_t deltaIntegerBits = 0; // including the sign bit when signed
};

// A built sparse LUT, one base and one delta per segment: base x 2^baseFractionBits and
// delta x 2^(baseFractionBits - 1), rounded.
struct SparseLut {
    std::vector<int64_t> baseValues;
    std::vector<int64_t> deltaValues;
};

// What evaluation needs besides the LUT: the cut of the sections and log2 of each section's
// segment width. Every failure of evaluate is CicSignal 3, returned as its code; out must then not
// be used.
struct SparseLutExt : SparseLutConfig {
    std::vector<uint8_t> segmentSizeLog2;

    // The codes first .. last inclusive; out is resized to last - first + 1.
    static ErrorCode evaluate(const SparseLut& lut, const SparseLutExt& ext, unsigned first, unsigned last,
                              std::vector<int64_t>& out);
    // count given codes into out.
    static ErrorCode evaluate(const SparseLut& lut, const SparseLutExt& ext, const int* positions, int count,
                              int64_t* out);
};

// How build fits base and delta of a segment.
enum OptimizationMethod : int {
    OptimizationMethodBoundaries = 0, // the table at the segment boundaries
    OptimizationMethodGroupSums = 1,  // least squares on the sums of the octave groups
    OptimizationMethodGroupMeans = 2, // least squares on their means (any other value too)
};

class SparseLutBuilder {
public:
    // Fits a sparse LUT to table (padded with its last value to the next power of two of entries).
    // foldNegativeBase moves a negative base into its delta; clampBase and clampDelta clamp to the
    // fixed-point ranges, moving a base's excess into its delta. ext, when given, receives the cut.
    // Every failure is CicSignal 3, returned as its code; out must then not be used.
    static ErrorCode build(const SparseLutConfig& config, const std::vector<double>& table, OptimizationMethod method,
                           bool foldNegativeBase, bool clampDelta, SparseLut& out, bool clampBase, SparseLutExt* ext);
    static ErrorCode build(const SparseLutConfig& config, const double* table, unsigned count,
                           OptimizationMethod method, bool foldNegativeBase, bool clampDelta, SparseLut& out,
                           bool clampBase, SparseLutExt* ext);
};

// Every size must be a whole number, else CicSignal 3.
void checkSegmentSizes(const std::vector<double>& sizes);

// The two LUTs of the camera's noise processing, both over 2^13 codes in 29 segments: the AFA noise
// LUT (16-bit unsigned base with 15 fraction bits, signed delta with 14) and the renoiser LUT
// (unsigned base with 9 integer and 7 fraction bits, signed delta with 10 integer bits).
// Each is built on its first use.
const SparseLutConfig& afaNoiseSparseLutConfig();
const SparseLutConfig& renoiserSparseLutConfig();

} // namespace camera_image_core
