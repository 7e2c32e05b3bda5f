#pragma once

#include "Quor3InertHooks.h"

#include "datasets/cicFilterbankDatabase.h"
#include "quor3Camera/cicQuor3CameraImageCore.h"

namespace TestSupport {

// The smallest concrete camera core: nodes 2 (white balance), 21 (denoiser), 22 (TBCC), 32 and 33
// (AFA scalers) and 40 (second-stage scaler); the white-balance parameters 2001 to 2005, the
// denoiser parameters 1202 to 1209 and the TBCC desaturation 3101; denoiser preset 3; the four
// AFA sets on the default test filter banks with sensor 3; the system calibration of the camera
// type. It records what reaches its hooks.
class Quor3CameraTestCore : public Quor3InertHooks<camera_image_core::Quor3CameraImageCore> {
public:
    explicit Quor3CameraTestCore(int cameraType = 10);

    using camera_image_core::Quor3CameraImageCore::do_getScalerNode;
    void do_setMonitorColorSpace(unsigned monitorId,
                                 const camera_image_core::DisplayColorSpaceBase* colorSpace) override;
    void onFalseColorZonesChanged() override { ++falseColorZonesChangedCalls; }
    void do_getScalerNode(unsigned nodeId, const camera_image_core::FilterT<int32_t>*& bank, int coefficientBits,
                          int phaseBits, bool& flag) override;
    void do_getScalerNode(unsigned nodeId, const camera_image_core::FilterT<double>*& bank) override;
    void do_getDefaultCalibration(unsigned monitorId, const camera_image_core::DisplayCalibration** out) override;

    void do_getMatrix(unsigned nodeId, double* matrix) override;
    camera_image_core::LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    camera_image_core::LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    bool createNodes() override;
    bool createParameters() override;
    camera_image_core::DisplayColorSpaceBase* getMonitorDisplayColorSpace(camera_image_core::ColorSpace colorSpace,
                                                                          unsigned monitorId) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::ColorSpace target) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::LutMode& mode) override;
    void do_getRgbGain(unsigned nodeId, camera_image_core::RgbGain& gain) override;
    void do_getMatrix4VideoEncoder(unsigned nodeId, camera_image_core::Int32Mat3x3& matrix, int scale,
                                   camera_image_core::Int32Vec3& inputOffset, int inputOffsetBits,
                                   camera_image_core::Int32Vec3& outputOffset, int outputOffsetBits,
                                   camera_image_core::EncoderRange range, camera_image_core::EncoderSignal signal,
                                   bool noMark) override;
    void do_setMulticamMode(uint8_t mode) override { m_multicamMode = mode; }

    // The protected state of the camera core.
    camera_image_core::aura_calc::AuraCalculatorAdaptiveSet& afa(unsigned nodeId,
                                                                 camera_image_core::ColorSpaceChannel channel);
    camera_image_core::Sarn2& sarn2() { return *m_sarn2; }
    uint32_t sensorId() const { return m_sensorId; }
    int activeConfiguration() const { return m_activeConfiguration; }
    uint16_t configurationCount() const { return m_configurationCount; }
    const camera_image_core::RgbLutComposite& falseColorFunction() const { return m_falseColorComposite; }
    const camera_image_core::FalseColorLut& falseColorLut() const { return *m_falseColor->getLut(); }
    camera_image_core::TbccHandler& tbccHandler() { return m_tbccHandler; }
    double value(unsigned id) const { return findParameter(id).value; }

    int falseColorZonesChangedCalls = 0;
    unsigned lastMonitorId = 0;
    const camera_image_core::DisplayColorSpaceBase* lastMonitorColorSpace = nullptr;
    // The bank of the second-stage scaler (node 40) and the flag it reports.
    camera_image_core::FilterT<int32_t> secondStageBank;
    camera_image_core::FilterT<double> previewBank;
    camera_image_core::DisplayCalibration defaultCalibration;

private:
    camera_image_core::FilterbankDatabase m_database;
    camera_image_core::LutFuncRgb m_rgbFunction;
};

} // namespace TestSupport
