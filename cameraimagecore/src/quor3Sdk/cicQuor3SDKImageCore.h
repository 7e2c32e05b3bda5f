#pragma once

#include "auraCalc/cicAuraCalculatorLinear.h"
#include "auraCalc/cicAuraFilterT.h"
#include "quor3Camera/cicQuor3CameraImageCore.h"
#include "quorcore/cicQuorcoreLogInverseWithWhiteBalance.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

// The third-generation image core that the transforms use: 90 parameters, a 28-node graph from
// the noise reduction through white balance, colour correction, Telu4 log encoding, the AFA main
// scaler with its noise tables and a LIFA second stage, to the look. Change handling advances the
// counters of exactly the nodes whose tables a change alters; the getters compute every table
// afresh, except the log QLut tables, which no parameter changes: those are built once. Construction never throws: a failure shows as a core that is not initialised.
class Quor3SDKImageCore : public Quor3CameraImageCore {
public:
    explicit Quor3SDKImageCore(int cameraType);
    ~Quor3SDKImageCore() override;

    // Virtual operations of the bases, in their order.
    int getLutFloat(unsigned nodeId, unsigned size, float* out, float& minimum, float& maximum) const override;
    int getMaximumSignalValue(int type, unsigned value, unsigned& result) const override;
    void do_getMatrix(unsigned nodeId, double* matrix) override;
    LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    void sampleLutToUInt16(unsigned nodeId, LutFunc* function, int size, uint16_t* out, int scale) const override;
    LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    void handleParamChanged(PipelineParameter& parameter, double oldValue) override;
    void handleModeChanged(PipelineMode& mode) override;
    void splitId(unsigned& id, unsigned& branch) override;
    bool createNodes() override;
    bool createAuxiliaryNodes() override;
    bool createParameters() override;
    bool createModes() override;
    DisplayColorSpaceBase* getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned monitorId) override;
    LutFunc3D* do_get3dLut(unsigned nodeId) override;
    LutFunc3D* do_get3dLut(unsigned nodeId, ColorSpace target) override;
    LutFunc3D* do_get3dLut(unsigned nodeId, LutMode& mode) override;
    void do_setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale) override;
    void do_getRgbGain(unsigned nodeId, RgbGain& gain) override;
    void onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged) override;
    void do_getMatrix4VideoEncoder(unsigned nodeId, Int32Mat3x3& matrix, int scale, Int32Vec3& inputOffset,
                                   int inputOffsetBits, Int32Vec3& outputOffset, int outputOffsetBits,
                                   EncoderRange range, EncoderSignal signal, bool noMark) override;
    void onLookReset() override {}
    void do_updateNormalization() override {}
    double setLutIntensity(double intensity) override;
    void do_setMulticamMode(uint8_t mode) override;
    void do_setDisplayCalibration(const DisplayCalibration* calibration, int monitorId) override;
    const DisplayCalibration* do_getDisplayCalibration(int /*monitorId*/) override { return nullptr; }
    void onMccChanged() override;
    void do_setMonitorColorSpace(unsigned /*monitorId*/, const DisplayColorSpaceBase* /*colorSpace*/) override {}
    void onFalseColorZonesChanged() override {}
    using Quor3CameraImageCore::do_getScalerNode;
    void do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int coefficientBits, int phaseBits,
                          bool& flag) override;
    void do_getScalerNode(unsigned nodeId, const FilterT<double>*& bank) override;
    void do_getDefaultCalibration(unsigned monitorId, const DisplayCalibration** calibration) override;

    using Quor3CameraImageCore::getLut;
    // Integer 1D LUTs of the log, QLut and log-QLut nodes; 256 <= size <= 262144.
    int getLut(unsigned nodeId, unsigned size, uint32_t* out, int scale) const;
    // The standard Telu4 decode table of node 43 at any size from 256 to 262144.
    int getFloatLut(unsigned nodeId, unsigned size, float* out) const;

    // Luma and chroma noise tables of the AFA sigma LUT (31) and the renoiser (28); bits must be
    // 16 and each output hold 65536 entries.
    int getYcbCrNoiseLutNode(unsigned nodeId, int bits, double* y, double* cb, double* cr);
    // The renoiser's luma table normalised to [0, 1]; size must be 65536. Cb and Cr are not written.
    int getYcbCrNoiseLutFloat(unsigned nodeId, unsigned size, float* y, float* cb, float* cr, float& minimum,
                              float& maximum);
    int setSensorId(SensorID sensorId);
    int getQuorcoreInverseDitheringNoiseVector(float strength, float saturation,
                                               std::vector<ColorPoint<int16_t>>& out) const;
    int getQuorcoreDitheringLineOffsets(std::vector<uint16_t>& offsets, std::vector<uint16_t>& indexLookup) const;
    int getQuorcoreReconstructionKernels(uint8_t ratioFull, uint8_t ratioLow, QuorcoreKernelSets<float>& out) const;
    int getQuorcoreReconstructionHfPrediction(uint8_t ratioFull, uint8_t ratioLow,
                                              QuorcoreHfPrediction<float>& out) const;

    // White-balance overrides; each returns its code directly.
    int setColorTemperature(double kelvin);
    int setTint(double tint);
    int setColorTemperatureAndTint(double kelvin, double tint);

private:
    void rebuildUnitScalerFilter();
    void requireColorLuts(const char* message) const;
    void setLifa(unsigned parameterId, double value);
    void setAfaSets(unsigned parameterId, double value);
    void setMulticamRendering(unsigned parameterId, double value);
    void setSarn2(unsigned parameterId, double value);
    std::vector<double> noiseLuma(unsigned nodeId, double* cb, double* cr);
    const QuorcoreDatasetRecord& requireQuorcoreDataset() const;

    std::shared_ptr<aura_calc::AuraCalculatorLinear> m_lifaCalculatorHorizontal;
    std::shared_ptr<aura_calc::AuraCalculatorLinear> m_lifaCalculatorVertical;
    std::shared_ptr<FilterT<double>> m_unitScalerFilter;
    quorcore::QuorcoreLogInverseWithWhiteBalance m_logInverseWithWhiteBalance;
};

} // namespace camera_image_core
