#pragma once

#include "colorSpace/cicDisplayCalibration.h"
#include "quor3/cicQuor3ImageCore.h"

#include <cstdint>

namespace TestSupport {

// The pure operations of a third-generation core that the test cores leave inert: change handlers
// and hooks that do nothing, no auxiliary nodes or modes, the LUT intensity as given, the log-to-log
// cube and display calibrations dropped. Core is Quor3ImageCore or a subclass; a test core
// overrides whatever it records.
template <typename Core>
class Quor3InertHooks : public Core {
public:
    using Core::Core;

    void handleParamChanged(camera_image_core::PipelineParameter& /*parameter*/, double /*oldValue*/) override {}
    void handleModeChanged(camera_image_core::PipelineMode& /*mode*/) override {}
    void splitId(unsigned& /*id*/, unsigned& /*branch*/) override {}
    bool createAuxiliaryNodes() override { return true; }
    bool createModes() override { return true; }

    void do_setLog2LogLut(int /*meshSize*/, const uint16_t* /*data*/, camera_image_core::LutOrder /*order*/,
                          int /*scale*/) override
    {
    }
    void onWhiteBalanceChanged(bool /*colorTemperatureChanged*/, bool /*tintChanged*/) override {}
    void onLookReset() override {}
    void do_updateNormalization() override {}
    double setLutIntensity(double intensity) override { return intensity; }
    void do_setDisplayCalibration(const camera_image_core::DisplayCalibration* /*calibration*/,
                                  int /*monitorId*/) override
    {
    }
    const camera_image_core::DisplayCalibration* do_getDisplayCalibration(int /*monitorId*/) override
    {
        return nullptr;
    }
    void onMccChanged() override {}
};

} // namespace TestSupport
