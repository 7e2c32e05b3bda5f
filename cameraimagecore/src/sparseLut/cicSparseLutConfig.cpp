#include "error/cicExceptions.h"
#include "sparseLut/cicSparseLut.h"

#include <cmath>

namespace camera_image_core {

namespace {

constexpr int32_t kNoiseSectionStarts[] = {0, 512, 1024, 2048, 4096};
constexpr uint8_t kNoiseSegmentCounts[] = {1, 8, 8, 8, 4};

} // namespace

// Built on first use, under the caller's error guard (a refused allocation is thrown to it and the
// next use builds again), so that loading the library builds nothing.
const SparseLutConfig& afaNoiseSparseLutConfig()
{
    static const SparseLutConfig kConfig(kNoiseSectionStarts, kNoiseSegmentCounts, 5, 3, 15, 0, 1, 1, 2);
    return kConfig;
}

const SparseLutConfig& renoiserSparseLutConfig()
{
    static const SparseLutConfig kConfig(kNoiseSectionStarts, kNoiseSegmentCounts, 5, 3, 7, 0, 9, 1, 10);
    return kConfig;
}

SparseLutConfig::SparseLutConfig(const int32_t* sectionStarts, const uint8_t* segmentCounts, uint8_t sectionCount,
                                 uint8_t subSegmentLevels, uint8_t baseFractionBits, uint8_t baseSigned,
                                 uint8_t baseIntegerBits, uint8_t deltaSigned, uint8_t deltaIntegerBits)
    : sectionStarts(sectionStarts, sectionStarts + sectionCount)
    , segmentCounts(segmentCounts, segmentCounts + sectionCount)
    , subSegmentLevels(subSegmentLevels)
    , baseFractionBits(baseFractionBits)
    , baseSigned(baseSigned)
    , baseIntegerBits(baseIntegerBits)
    , deltaSigned(deltaSigned)
    , deltaIntegerBits(deltaIntegerBits)
{
}

void checkSegmentSizes(const std::vector<double>& sizes)
{
    for (const double size : sizes) {
        if (size != std::floor(size)) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Segment sizes must be powers of two");
        }
    }
}

} // namespace camera_image_core
