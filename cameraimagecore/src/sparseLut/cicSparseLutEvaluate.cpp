/*
 * Evaluates a built sparse LUT at given codes. SparseLutEvaluator checks once that the LUT values
 * and the section cut in ext agree, and records where each section's segments start in the flat
 * value arrays. valueAt finds a code's section by binary search and its segment by a shift, then
 * adds the delta shifted by the code's octave. Each evaluate overload builds one evaluator per
 * call.
 */
#include "error/cicExceptions.h"
#include "sparseLut/cicSparseLut.h"
#include "sparseLut/cicSparseLutLayout.h"

#include <algorithm>
#include <bit>
#include <string>

namespace camera_image_core {

namespace {

// Evaluates codes of a sparse LUT as the hardware does, after checking once that the LUT and its
// cut fit together. A code outside the segments, or a segment the LUT holds no values for, is
// refused instead of read.
class SparseLutEvaluator {
public:
    SparseLutEvaluator(const SparseLut& lut, const SparseLutExt& ext)
        : m_lut(lut)
        , m_ext(ext)
    {
        const size_t sections = ext.sectionStarts.size();
        if (sections == 0 || ext.segmentCounts.size() != sections || ext.segmentSizeLog2.size() != sections ||
            lut.baseValues.empty() || lut.deltaValues.empty()) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Problematic Sparse LUT configuration or values.");
        }
        uint64_t first = 0;
        for (size_t s = 0; s < sections; ++s) {
            const uint8_t sizeLog2 = ext.segmentSizeLog2[s];
            // A segment narrower than 2^subSegmentLevels would make the unsigned sizeLog2 - levels
            // in valueAt wrap, giving an invalid shift count.
            if (sizeLog2 < ext.subSegmentLevels) {
                throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kNarrowSparseLutSegmentsMessage);
            }
            if (sizeLog2 > kMaxSegmentSizeLog2) {
                throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Problematic Sparse LUT configuration or values.");
            }
            // A running total of segment counts gives the index of each section's first segment.
            // For example, counts 1, 8, 8, 8, 4 give 0, 1, 9, 17, 25.
            m_firstSegment.push_back(first);
            first += ext.segmentCounts[s];
        }
    }

    int64_t valueAt(int64_t code) const
    {
        const std::vector<int32_t>& starts = m_ext.sectionStarts;
        // The binary search needs sectionStarts ascending. A code below the first start has no
        // section.
        const size_t following =
            static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), code) - starts.begin());
        if (following == 0) {
            throwOutside(code);
        }
        const size_t s = following - 1;
        const int64_t offset = code - starts[s];
        const unsigned sizeLog2 = m_ext.segmentSizeLog2[s];
        const uint64_t segmentInSection = static_cast<uint64_t>(offset) >> sizeLog2;
        const uint64_t g = m_firstSegment[s] + segmentInSection;
        // Refuses codes past the last segment of their section, including codes past the end of
        // the last section, and segments with no stored values.
        if (segmentInSection >= m_ext.segmentCounts[s] || g >= m_lut.baseValues.size() ||
            g >= m_lut.deltaValues.size()) {
            throwOutside(code);
        }
        const unsigned levels = m_ext.subSegmentLevels;
        const uint64_t rest = static_cast<uint64_t>(offset) & ((uint64_t{1} << sizeLog2) - 1);
        // The top levels bits of the position within the segment. With 0 levels this is always 0,
        // so only the base is returned.
        const unsigned octave = static_cast<uint8_t>(rest >> (sizeLog2 - levels));
        if (octave == 0) {
            return m_lut.baseValues[g];
        }
        // The stored delta is already half the table delta, so shift 0 adds 1/2 of it. With
        // 32-code segments and 3 levels, position 20 gives octave 5 and shift 0, and position 9
        // gives octave 2 and shift 1. A negative delta shifts arithmetically and so rounds down.
        const unsigned shift = levels - 1 - static_cast<unsigned>(std::bit_width(octave) - 1);
        return m_lut.baseValues[g] + (m_lut.deltaValues[g] >> shift);
    }

private:
    // Codes are 32-bit, so no segment is wider than 2^32 codes.
    static constexpr unsigned kMaxSegmentSizeLog2 = 32;

    [[noreturn]] static void throwOutside(int64_t code)
    {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Position outside the Sparse LUT: " + std::to_string(code));
    }

    const SparseLut& m_lut;
    const SparseLutExt& m_ext;
    std::vector<uint64_t> m_firstSegment;
};

} // namespace

ErrorCode SparseLutExt::evaluate(const SparseLut& lut, const SparseLutExt& ext, unsigned first, unsigned last,
                                 std::vector<int64_t>& out)
{
    return static_cast<ErrorCode>(executeGuarded([&] {
        if (first > last) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Positions' start greater than positions' end.");
        }
        const SparseLutEvaluator evaluator(lut, ext);
        // Both ends first, so that a range reaching outside the LUT is refused before out grows.
        evaluator.valueAt(first);
        evaluator.valueAt(last);
        out.resize(static_cast<size_t>(last - first) + 1);
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = evaluator.valueAt(int64_t{first} + static_cast<int64_t>(i));
        }
    }));
}

ErrorCode SparseLutExt::evaluate(const SparseLut& lut, const SparseLutExt& ext, const int* positions, int count,
                                 int64_t* out)
{
    return static_cast<ErrorCode>(executeGuarded([&] {
        const SparseLutEvaluator evaluator(lut, ext);
        // out must hold count entries. A count of 0 or less writes nothing, though the
        // constructor's checks still run.
        for (int i = 0; i < count; ++i) {
            out[i] = evaluator.valueAt(positions[i]);
        }
    }));
}

} // namespace camera_image_core
