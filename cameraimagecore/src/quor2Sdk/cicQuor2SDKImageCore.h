#pragma once

#include "auraCalc/cicAuraCalculatorLinear.h"
#include "auraCalc/cicAuraFilterT.h"
#include "quor2/cicQuor2ImageCore.h"

#include <memory>

namespace camera_image_core {

// The first-generation SDK image core: 42 parameters (37 for pipeline type 3), the processing
// nodes 2, 3, 5, 6, 8, 9, 10 and 11, white balance, the Telu3 curve, CDL, saturation, the look 3D
// LUT, the normalising gain and offset, and a linear scaler-filter calculator for node 6.
// Pipeline type 1 (in-camera processing) is refused: the core stays uninitialised.
class Quor2SDKImageCore : public Quor2ImageCore {
public:
    Quor2SDKImageCore(int cameraType, int pipelineType);
    ~Quor2SDKImageCore() override;

    void setSensorId(uint32_t sensorId) { m_sensorId = sensorId; }
    uint32_t getSensorId() const { return m_sensorId; }
    int getScalerNode(unsigned nodeId, const FilterT<double>*& filters) const;
    int getScalerNode(unsigned nodeId, const FilterT<int32_t>*& filters, int bits1, int bits2) const;
    void getScalerStrengths(unsigned nodeId, double& first, double& second) const;
    void getScalerDefaults(unsigned nodeId, double& sharpening, double& detail) const;

    int getLutFloat(unsigned nodeId, unsigned count, float* out, float& inputMin, float& inputMax) const override;
    void do_getMatrix(unsigned nodeId, double* matrix) override;
    LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    void updateWhiteBalance() override;
    void setCctAndTint(double colorTemperature, double tint) override;
    void setRgbGains(double redGain, double blueGain) override;
    void setExposureIndex(double exposureIndex) override;
    void handleParamChanged(PipelineParameter& parameter, double oldValue) override;
    void handleModeChanged(PipelineMode& /*mode*/) override {}
    void splitId(unsigned& /*id*/, unsigned& /*branch*/) override {}
    bool createNodes() override;
    bool createAuxiliaryNodes() override;
    bool createParameters() override;
    bool createModes() override { return true; }

private:
    void checkScalerNode(unsigned nodeId) const;

    std::unique_ptr<aura_calc::AuraCalculatorLinear> m_auraCalculator;
};

} // namespace camera_image_core
