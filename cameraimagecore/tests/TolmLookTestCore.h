#pragma once

#include "Quor3ColorLutsTestSupport.h"
#include "TolmTestCore.h"

#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

namespace TestSupport {

// The camera-internal test core with its look members opened and, on request, a colour-LUT
// object whose renderings are marker stages.
class TolmLookTestCore : public TolmTestCore {
public:
    using TolmTestCore::TolmTestCore;

    // normalizationMode 1 normalizes to gain 1 and offset 0, mode 2 fits the chain.
    MarkerColorLuts& installColorLuts(int normalizationMode)
    {
        auto luts = std::make_unique<MarkerColorLuts>(this, normalizationMode);
        MarkerColorLuts& installed = *luts;
        m_colorLuts = std::move(luts);
        return installed;
    }

    const camera_image_core::multicam_mode::MulticamLog2LogRendering& multicamRendering() const
    {
        return m_multicamRendering;
    }
    const camera_image_core::multicam_mode::CinemaKneeLut& cinemaKnee() const { return m_cinemaKneeLut; }
    int whiteBalanceMode() const { return m_whiteBalanceMode; }
    uint8_t multicamMode() const { return m_multicamMode; }

    MonitorPath& path(unsigned branch) { return *getMonitorPath(branch); }
    const camera_image_core::LutFuncRgb* wirelessVideoTriple() const { return &m_falseColorTriple; }
    const camera_image_core::LutFuncRgb* wirelessVideoWithFalseColor() const { return &m_falseColorComposite; }
    const camera_image_core::LutFuncRgb* falseColorLut() const { return m_falseColor->getLut(); }
    void setMulticamModeValue(uint8_t mode) { m_multicamMode = mode; }
};

// Every node's change counter, in registry order.
class ChangeCounters {
public:
    explicit ChangeCounters(const camera_image_core::CameraImageCore& core)
        : m_core(core)
        , m_before(counts())
    {
    }

    // The ids of the nodes whose counter moved since construction.
    std::set<unsigned> changed() const
    {
        std::set<unsigned> ids;
        const std::vector<int> now = counts();
        for (size_t n = 0; n < now.size(); ++n) {
            if (now[n] != m_before[n]) {
                ids.insert(static_cast<unsigned>(m_core.getNodes()[n]->id));
            }
        }
        return ids;
    }

private:
    std::vector<int> counts() const
    {
        std::vector<int> values;
        for (const auto& node : m_core.getNodes()) {
            values.push_back(node->changeCount);
        }
        return values;
    }

    const camera_image_core::CameraImageCore& m_core;
    std::vector<int> m_before;
};

// The listed ids that name a node of the core (marking an id without a node changes nothing).
inline std::set<unsigned> existingNodes(const camera_image_core::CameraImageCore& core,
                                        std::initializer_list<unsigned> ids)
{
    std::set<unsigned> present;
    for (const unsigned id : ids) {
        for (const auto& node : core.getNodes()) {
            if (static_cast<unsigned>(node->id) == id) {
                present.insert(id);
            }
        }
    }
    return present;
}

} // namespace TestSupport
