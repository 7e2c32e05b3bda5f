/*
 * Fits a sparse LUT to a dense table. buildLut pads the table to a power-of-two length and cuts it
 * with makeSparseLutLayout. It fits each segment's base and delta from its boundary values or
 * through fitSegment's group model, then folds, checks signedness, clamps and converts to fixed
 * point, in that order. The two build overloads only run buildLut under executeGuarded and return
 * the result as an ErrorCode.
 */
#include "cicVectorUtils.h"
#include "error/cicExceptions.h"
#include "sparseLut/cicSparseLut.h"
#include "sparseLut/cicSparseLutLayout.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core {

namespace {

// Base and delta of one segment, in table units.
struct SegmentFit {
    double base = 0.0;
    double delta = 0.0;
};

// The segment's codes [begin, end) split into octave groups: the upper half of what is left at
// each of the levels (weights 1/2, 1/4, ...), and the rest with weight 0.
SegmentFit fitSegment(const std::vector<double>& table, uint64_t begin, uint64_t end, unsigned levels, bool sums)
{
    // Per group: its value (sum or mean), its count column and its weight column.
    std::vector<double> values, counts, weights;
    // Example for 8 codes [0, 8) and 3 levels: the groups are [4, 8) with weight 1/2, [2, 4) with
    // 1/4, [1, 2) with 1/8 and [0, 1) with weight 0. These are the same octaves at which the
    // evaluator adds a shifted delta.
    double weight = 1.0;
    for (unsigned level = 0; level <= levels; ++level) {
        const uint64_t lower = level < levels ? begin + (end - begin) / 2 : begin;
        weight = level < levels ? weight * 0.5 : 0.0;
        double sum = 0.0;
        for (uint64_t code = lower; code < end; ++code) {
            sum += table[code];
        }
        // makeSparseLutLayout keeps segments at least 2^levels codes wide, so every group, the
        // last included, holds at least one code and the mean never divides by zero.
        const double n = static_cast<double>(end - lower);
        values.push_back(sums ? sum : sum / n);
        counts.push_back(sums ? n : 1.0);
        // Each row models the group's value as count x base + weight x delta. With sums that is n
        // x base + weight x n x delta; with means it is base + weight x delta.
        weights.push_back(sums ? weight * n : weight);
        end = lower;
    }
    SegmentFit fit;
    if (!solveLeastSquares2(counts, weights, values, fit.base, fit.delta)) {
        // Without sub-segment levels the delta has no column of its own.
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Problematic Sparse LUT configuration.");
    }
    return fit;
}

// round(value * 2^bits) half away from zero, refused when no 64-bit integer holds it.
int64_t toFixedPoint(double value, int bits)
{
    // Example: 0.3 with 3 bits gives round(2.4) = 2. The negated test against 2^63 also refuses
    // NaN and infinity.
    const double scaled = std::round(std::ldexp(value, bits));
    if (!(std::fabs(scaled) < 9223372036854775808.0)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Sparse LUT values out of range.");
    }
    return static_cast<int64_t>(scaled);
}

// table is taken by value because it is padded in place, so the caller's vector is left as it was.
void buildLut(const SparseLutConfig& config, std::vector<double> table, OptimizationMethod method,
              bool foldNegativeBase, bool clampDelta, SparseLut& out, bool clampBase, SparseLutExt* ext)
{
    if (table.empty()) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Empty table for the Sparse LUT.");
    }
    // The smallest power of two not below the size; for example, 5000 entries become 8192, and the
    // added ones repeat the last entry.
    uint64_t codes = 1;
    while (codes < table.size()) {
        codes *= 2;
    }
    table.resize(codes, table.back());
    const SparseLutLayout layout = makeSparseLutLayout(config, codes);
    const size_t segments = layout.knots.size();

    std::vector<SegmentFit> fits(segments);
    for (size_t k = 0; k < segments; ++k) {
        const uint64_t begin = layout.knots[k];
        const uint64_t end = k + 1 < segments ? layout.knots[k + 1] : codes;
        if (method == OptimizationMethodBoundaries) {
            // The last segment's end equals codes, one past the table, so its delta reaches only
            // to the last entry.
            const double next = k + 1 < segments ? table[end] : table[codes - 1];
            fits[k] = {table[begin], next - table[begin]};
        } else {
            fits[k] = fitSegment(table, begin, end, config.subSegmentLevels, method == OptimizationMethodGroupSums);
        }
    }

    // Folding runs before the signedness checks, so a negative base can still pass an unsigned
    // configuration. For example, base -0.2 and delta 1.0 become 0 and 0.8.
    if (foldNegativeBase) {
        for (SegmentFit& fit : fits) {
            if (fit.base < 0.0) {
                fit.delta += fit.base;
                fit.base = 0.0;
            }
        }
    }
    const auto negative = [&fits](double SegmentFit::*member) {
        return std::any_of(fits.begin(), fits.end(), [member](const SegmentFit& fit) { return fit.*member < 0.0; });
    };
    if (!config.deltaSigned && negative(&SegmentFit::delta)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Signedness must be set to true because there are negative delta values.");
    }
    if (!config.baseSigned && negative(&SegmentFit::base)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Signedness must be set to true because there are negative base values.");
    }
    const int fractionBits = config.baseFractionBits;
    if (clampBase) {
        // The largest base the field holds, in table units. For example, 1 integer bit and 15
        // fraction bits, unsigned, give (2^16 - 1) / 2^15, stored as 65535.
        const double maxBase = (std::ldexp(1.0, config.baseIntegerBits + fractionBits - config.baseSigned) - 1.0) /
                               std::ldexp(1.0, fractionBits);
        for (SegmentFit& fit : fits) {
            if (fit.base > maxBase) {
                fit.delta += fit.base - maxBase;
                fit.base = maxBase;
            }
        }
    }
    // Runs after base clamping, so delta that a clamped base passed on is clamped too. For
    // example, 2 signed integer bits and 15 base fraction bits give [-2, 2 - 2^-14], stored as
    // -32768 .. 32767.
    if (clampDelta) {
        const double range = std::ldexp(1.0, config.deltaIntegerBits - config.deltaSigned);
        const double hi = range - std::ldexp(1.0, -(fractionBits - 1));
        const double lo = config.deltaSigned ? -range : 0.0;
        for (SegmentFit& fit : fits) {
            fit.delta = std::clamp(fit.delta, lo, hi);
        }
    }

    out.baseValues.resize(segments);
    out.deltaValues.resize(segments);
    for (size_t k = 0; k < segments; ++k) {
        out.baseValues[k] = toFixedPoint(fits[k].base, fractionBits);
        out.deltaValues[k] = toFixedPoint(fits[k].delta, fractionBits - 1);
    }
    // Reached only when nothing above threw, so a failed build leaves ext unchanged.
    if (ext) {
        ext->sectionStarts = config.sectionStarts;
        ext->segmentCounts = config.segmentCounts;
        ext->subSegmentLevels = config.subSegmentLevels;
        ext->segmentSizeLog2 = layout.segmentSizeLog2;
    }
}

} // namespace

ErrorCode SparseLutBuilder::build(const SparseLutConfig& config, const std::vector<double>& table,
                                  OptimizationMethod method, bool foldNegativeBase, bool clampDelta, SparseLut& out,
                                  bool clampBase, SparseLutExt* ext)
{
    return static_cast<ErrorCode>(
        executeGuarded([&] { buildLut(config, table, method, foldNegativeBase, clampDelta, out, clampBase, ext); }));
}

ErrorCode SparseLutBuilder::build(const SparseLutConfig& config, const double* table, unsigned count,
                                  OptimizationMethod method, bool foldNegativeBase, bool clampDelta, SparseLut& out,
                                  bool clampBase, SparseLutExt* ext)
{
    return static_cast<ErrorCode>(executeGuarded([&] {
        // count values are copied from table; a count of 0 makes an empty table, which buildLut
        // refuses.
        buildLut(config, std::vector<double>(table, table + count), method, foldNegativeBase, clampDelta, out,
                 clampBase, ext);
    }));
}

} // namespace camera_image_core
