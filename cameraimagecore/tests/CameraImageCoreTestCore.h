#pragma once

#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "quor/cicCameraImageCore.h"

#include <array>

namespace TestSupport {

// x times a gain, so tests can push the function beyond [0, 1].
class ScaledLutFunc : public camera_image_core::LutFunc {
public:
    double evaluate(double x) const override { return x * gain; }

    double gain = 1.0;
};

// The smallest complete image core: a chain of nodes 1 (LUT) <- 2 (white-balance gain/offset) <-
// 3 (matrix) <- 5 (RGB LUT) <- 10 (3D LUT) <- 40 (noise reduction), a second node 5, a plain
// node 26 served with the calibration matrix at the current colour temperature, one auxiliary
// node, parameters 100 (gain), 101 (read-only), 2001 to 2005 (white balance), and modes 1, 1 and 2.
// It counts every call of the reaction hooks and follows the white-balance bookkeeping of a
// concrete core.
class TestImageCore : public camera_image_core::CameraImageCore {
public:
    explicit TestImageCore(int cameraType = 10);

    void do_getMatrix(unsigned nodeId, double* matrix) override;
    camera_image_core::LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    camera_image_core::LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    camera_image_core::LutFunc3D* get3dLutFunc(unsigned nodeId) const override;
    void do_getRgbGainOffset(unsigned nodeId, double* gainOffset) override;
    void updateWhiteBalance() override;
    void setCctAndTint(double colorTemperature, double tint) override;
    void setRgbGains(double redGain, double blueGain) override;
    void setExposureIndex(double exposureIndex) override { m_exposureIndex = exposureIndex; }
    void handleParamChanged(camera_image_core::PipelineParameter& parameter, double oldValue) override;
    void handleModeChanged(camera_image_core::PipelineMode& mode) override;
    void handleConfigurationChanged(unsigned configuration) override;
    void splitId(unsigned& /*id*/, unsigned& /*branch*/) override {}
    bool createNodes() override;
    bool createAuxiliaryNodes() override;
    bool createParameters() override;
    bool createModes() override;

    double value(unsigned id) const { return findParameter(id).value; }
    int whiteBalanceMode() const { return m_whiteBalanceMode; }
    const camera_image_core::CameraCalibrationDatabase& calibration() const { return m_calibration; }

    std::array<double, 9> matrix = {};
    std::array<double, 6> gainOffset = {};
    mutable ScaledLutFunc lutFunction;
    // The reaction to a parameter change throws CicSignal 6 (after counting the call).
    bool failParamChanged = false;
    // getLutFunc, do_getMatrix and updateWhiteBalance throw std::invalid_argument.
    bool throwInvalidArgument = false;
    int paramChangedCalls = 0;
    int modeChangedCalls = 0;
    int configurationChangedCalls = 0;
    unsigned lastConfiguration = 0;
    int cctAndTintCalls = 0;
    int rgbGainsCalls = 0;

private:
    camera_image_core::LutFuncRgb m_rgbFunction;
    mutable camera_image_core::LutFunc3D m_cubeFunction;
    double m_exposureIndex = 800.0;
};

} // namespace TestSupport
