#pragma once

#include "Quor3ColorLutsTestSupport.h"
#include "TolmTestCore.h"

#include <memory>

namespace TestSupport {

// The camera-internal core with a colour-LUT set of marker renderings on request, and access to
// the monitor paths and the base's look stages.
class TolmLookTestCore : public TolmTestCore {
public:
    using TolmTestCore::TolmTestCore;

    MarkerColorLuts& installColorLuts()
    {
        auto luts = std::make_unique<MarkerColorLuts>(this, 1);
        MarkerColorLuts& installed = *luts;
        m_colorLuts = std::move(luts);
        return installed;
    }

    MonitorPath& path(unsigned branch) { return *getMonitorPath(branch); }
    const camera_image_core::LutFuncRgb* wirelessVideoTriple() const { return &m_falseColorTriple; }
    const camera_image_core::LutFuncRgb* wirelessVideoWithFalseColor() const { return &m_falseColorComposite; }
    const camera_image_core::LutFuncRgb* falseColorLut() const { return m_falseColor->getLut(); }
    void setMulticamModeValue(uint8_t mode) { m_multicamMode = mode; }
};

} // namespace TestSupport
