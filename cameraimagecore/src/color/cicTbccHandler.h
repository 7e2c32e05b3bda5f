#pragma once

#include "color/cicTbccTableset.h"
#include "color/cicTbccTypes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace camera_image_core {

// The colour-correction tablesets of a camera core: up to ten tablesets (tableset 0 starts as the
// embedded default of the camera type) and a map from ND-filter index to tableset. Failures are
// thrown as CicSignal; a refused blob set changes nothing.
class TbccHandler {
public:
    TbccHandler() = default;
    TbccHandler(const TbccHandler&) = delete;
    TbccHandler& operator=(const TbccHandler&) = delete;

    // Maps the first ndFilterCount filters to tableset 0, the embedded default of the camera type.
    void init(unsigned cameraTypeId, uint16_t ndFilterCount);
    // Raises the ND-filter count (never lowers it); new filters use tableset 0.
    void setNumberOfNdFilters(unsigned count);
    int getTablesetIndex(int ndFilter) const;
    TbccTableset& getTableset(int ndFilter);
    // Whether the two filters use different tablesets.
    bool usesDifferentTableset(int newNdFilter, int oldNdFilter) const;
    void getTbccTablesSw(int ndFilter, TbccTable& first, TbccTable& second, LumaCorrectionCoefficientsSw& luma,
                         double cct);
    void getTbccTablesHw(int ndFilter, int32_t tableScale, float lumaScale, int lumaBits, int32_t* first,
                         int32_t* second, LumaCorrectionCoefficientsHw& luma, double cct);
    // Installs the clip's blobs and ND-filter map. expectedCount is the core's configuration count;
    // strict demands exactly that many filters, otherwise fewer are padded with the last filter's blob.
    void setBlobSetAndNdFilterMap(const TbccBlobSetAndNdFilterMap& set, uint16_t expectedCount, bool strict);
    // Every filter on tableset 0, which becomes neutral; the other tablesets are dropped.
    void reset();

    unsigned getNumberOfNdFilters() const { return m_ndFilterCount; }
    unsigned getNumberOfTablesets() const { return m_tablesetCount; }

private:
    void validate(const TbccBlobSetAndNdFilterMap& set, uint16_t expectedCount, bool strict) const;

    std::array<int32_t, kTbccMaximumEntries> m_ndFilterMap = {};
    std::array<std::unique_ptr<TbccTableset>, kTbccMaximumEntries> m_tablesets;
    unsigned m_ndFilterCount = 0;
    unsigned m_tablesetCount = 0;
};

} // namespace camera_image_core
