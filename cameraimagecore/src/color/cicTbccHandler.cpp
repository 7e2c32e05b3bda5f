/*
 * Holds up to kTbccMaximumEntries colour-correction tablesets and a map from ND filter number to
 * tableset index. init starts one tableset with the camera type's embedded tables, mapped to every
 * filter. setBlobSetAndNdFilterMap validates a caller's blob set and replaces the map and the
 * tablesets from it. reset returns to a single neutral tableset. Lookups go through
 * getTablesetIndex, which rejects filters and indices outside the current counts, and the table
 * getters set the requested CCT on the shared tableset before reading it.
 */
#include "color/cicTbccHandler.h"

#include "error/cicExceptions.h"

#include <algorithm>

namespace camera_image_core {

namespace {

const char* const kFilterCountMismatch =
    "Number of ND filters doesn't match the expected number of filters for given camera model!";

} // namespace

void TbccHandler::init(unsigned cameraTypeId, uint16_t ndFilterCount)
{
    m_ndFilterCount = ndFilterCount;
    // Only the first ndFilterCount entries are zeroed, capped at the map size. Tablesets past 0
    // stay allocated but fall outside m_tablesetCount.
    std::fill_n(m_ndFilterMap.begin(), std::min<size_t>(ndFilterCount, kTbccMaximumEntries), 0);
    m_tablesets[0] = std::make_unique<TbccTableset>();
    m_tablesets[0]->loadEmbeddedTables(cameraTypeId);
    m_tablesetCount = 1;
}

void TbccHandler::setNumberOfNdFilters(unsigned count)
{
    // The count only grows; new filters map to tableset 0.
    if (count <= m_ndFilterCount) {
        return;
    }
    for (size_t filter = m_ndFilterCount; filter < std::min<size_t>(count, kTbccMaximumEntries); ++filter) {
        m_ndFilterMap[filter] = 0;
    }
    m_ndFilterCount = count;
}

int TbccHandler::getTablesetIndex(int ndFilter) const
{
    // Filters beyond the ten map entries have no tableset either.
    if (ndFilter < 0 || static_cast<unsigned>(ndFilter) >= m_ndFilterCount ||
        static_cast<size_t>(ndFilter) >= kTbccMaximumEntries) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid ND filter ID.");
    }
    const int32_t index = m_ndFilterMap[static_cast<size_t>(ndFilter)];
    // A null slot is also refused, such as those reset leaves past index 0.
    if (index < 0 || static_cast<unsigned>(index) >= m_tablesetCount || !m_tablesets[static_cast<size_t>(index)]) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No TBCC tableset for the given ND filter ID.");
    }
    return index;
}

TbccTableset& TbccHandler::getTableset(int ndFilter)
{
    return *m_tablesets[static_cast<size_t>(getTablesetIndex(ndFilter))];
}

bool TbccHandler::usesDifferentTableset(int newNdFilter, int oldNdFilter) const
{
    if (oldNdFilter < 0 || static_cast<unsigned>(oldNdFilter) >= m_ndFilterCount) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Filter index out of range!");
    }
    // Equal filters return false without looking up any tableset.
    if (newNdFilter == oldNdFilter) {
        return false;
    }
    const int newIndex = getTablesetIndex(newNdFilter);
    return newIndex != getTablesetIndex(oldNdFilter);
}

void TbccHandler::getTbccTablesSw(int ndFilter, TbccTable& first, TbccTable& second, LumaCorrectionCoefficientsSw& luma,
                                  double cct)
{
    TbccTableset& tableset = getTableset(ndFilter);
    // The CCT stays set on the tableset, which every filter mapped to it shares.
    tableset.setCct(cct);
    tableset.copyTables(first, second);
    tableset.getLumaCorrectionCoefficients(luma);
}

void TbccHandler::getTbccTablesHw(int ndFilter, int32_t tableScale, float lumaScale, int lumaBits, int32_t* first,
                                  int32_t* second, LumaCorrectionCoefficientsHw& luma, double cct)
{
    TbccTableset& tableset = getTableset(ndFilter);
    tableset.setCct(cct);
    tableset.fillHardwareTables(tableScale, first, second);
    tableset.quantiseLumaCoefficients(lumaScale, lumaBits, luma.c);
}

void TbccHandler::validate(const TbccBlobSetAndNdFilterMap& set, uint16_t expectedCount, bool strict) const
{
    const unsigned count = set.ndFilterCount;
    // An expectedCount of 0 allows any count from 1 to the maximum. Otherwise strict demands an
    // exact match and non-strict accepts 1 to expectedCount.
    if (expectedCount > kTbccMaximumEntries) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kFilterCountMismatch);
    }
    if (expectedCount != 0 && (strict ? count != expectedCount : (count == 0 || count > expectedCount))) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, kFilterCountMismatch);
    }
    if (expectedCount == 0 && count > kTbccMaximumEntries) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Number of ND filters is larger than the maximum number of filters in the blob set!");
    }
    if (count == 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Number of ND filters needs to be at least 1!");
    }
    if (set.blobCount > kTbccMaximumEntries) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Number of blobs is larger than maximum allowed number of blob entries!");
    }
    for (size_t filter = 0; filter < count; ++filter) {
        // Each filter must point at one of the blobs supplied.
        if (set.filterToBlobMap[filter] >= set.blobCount) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid value in filter to blob index map!");
        }
    }
    // A slot cannot hold more than its capacity.
    for (size_t blob = 0; blob < set.blobCount; ++blob) {
        if (set.blobs[blob].size > kTbccBlobSlotCapacity) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "TBCC blob error: Illegal size of buffer!");
        }
    }
}

void TbccHandler::setBlobSetAndNdFilterMap(const TbccBlobSetAndNdFilterMap& set, uint16_t expectedCount, bool strict)
{
    // Validation comes first, so a rejected set changes nothing.
    validate(set, expectedCount, strict);
    const unsigned count = set.ndFilterCount;
    m_ndFilterCount = count;
    std::copy(std::begin(set.filterToBlobMap), std::end(set.filterToBlobMap), m_ndFilterMap.begin());
    // Non-strict sets with fewer filters are padded with the last filter's mapping: map {0, 1}
    // with expectedCount 4 becomes {0, 1, 1, 1}.
    if (!strict && count < expectedCount) {
        m_ndFilterCount = expectedCount;
        for (size_t filter = count; filter < expectedCount; ++filter) {
            m_ndFilterMap[filter] = m_ndFilterMap[count - 1];
        }
    }
    for (size_t blob = 0; blob < set.blobCount; ++blob) {
        if (!m_tablesets[blob]) {
            m_tablesets[blob] = std::make_unique<TbccTableset>();
        }
        // Slots already allocated are reused, and each blob is loaded into the tableset of the
        // same index.
        m_tablesets[blob]->loadBlob(set.blobs[blob].data, set.blobs[blob].size, kTbccBlobSlotCapacity);
    }
    // Tablesets past blobCount from earlier sets stay allocated but can no longer be reached
    // through getTablesetIndex.
    m_tablesetCount = set.blobCount;
}

void TbccHandler::reset()
{
    m_ndFilterMap.fill(0);
    for (size_t i = 1; i < kTbccMaximumEntries; ++i) {
        m_tablesets[i].reset();
    }
    if (!m_tablesets[0]) {
        m_tablesets[0] = std::make_unique<TbccTableset>();
    }
    // The filter and tableset counts are left as they were, and every filter now maps to tableset
    // 0.
    m_tablesets[0]->resetToNeutral();
}

} // namespace camera_image_core
