#pragma once

#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include <map>
#include <vector>

namespace TestSupport {

// The third-generation SDK core with its multicam rendering, cinema knee and white-balance mode
// open to the tests.
class Quor3SdkTestCore : public camera_image_core::Quor3SDKImageCore {
public:
    using Quor3SDKImageCore::Quor3SDKImageCore;

    const camera_image_core::multicam_mode::MulticamLog2LogRendering& rendering() const { return m_multicamRendering; }
    double cinemaKneeMix() const { return m_cinemaKneeLut.getMix(); }
    int whiteBalanceMode() const { return m_whiteBalanceMode; }
    uint32_t sensorId() const { return m_sensorId; }
    // The change counter of every registered node, by id.
    std::map<int, int> changeCounts() const;
};

// The counters that moved between two snapshots, as id to difference.
std::map<int, int> countersMoved(const std::map<int, int>& before, const std::map<int, int>& after);

} // namespace TestSupport
