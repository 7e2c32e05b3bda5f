#pragma once

#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "quor3/cicQuor3ImageCore.h"

namespace TestSupport {

// A third-generation core with nothing but what the colour-LUT slots ask of it: its colour
// spaces, its Telu4 curve, and per monitor branch a calibrated display and whether the branch
// needs the display calibration. Every other operation is inert.
class ColorLutsTestCore : public camera_image_core::Quor3ImageCore {
public:
    ColorLutsTestCore();

    camera_image_core::DisplayColorSpaceBase* getMonitorDisplayColorSpace(camera_image_core::ColorSpace colorSpace,
                                                                          unsigned monitorId) override;
    bool getColorSpaceInformation(unsigned id) override;

    // What getMonitorDisplayColorSpace answers, and the arguments of its last call.
    camera_image_core::DisplayColorSpaceBase* calibratedDisplay = nullptr;
    camera_image_core::ColorSpace requestedColorSpace = camera_image_core::ColorSpaceNone;
    unsigned requestedMonitor = 0;
    // What getColorSpaceInformation answers.
    bool needsCalibration = false;

    void do_getMatrix(unsigned nodeId, double* matrix) override;
    camera_image_core::LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    camera_image_core::LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    void handleParamChanged(camera_image_core::PipelineParameter& parameter, double oldValue) override;
    void handleModeChanged(camera_image_core::PipelineMode& mode) override;
    void splitId(unsigned& id, unsigned& branch) override;
    bool createNodes() override { return true; }
    bool createAuxiliaryNodes() override { return true; }
    bool createParameters() override { return true; }
    bool createModes() override { return true; }
    std::string do_getActiveFilterbankId(unsigned nodeId, camera_image_core::ColorSpaceChannel channel,
                                         camera_image_core::FilterEffect effect) const override;
    void do_setActiveFilterbankIds(camera_image_core::txq::QuorTextureFile& texture) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::ColorSpace target) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::LutMode& mode) override;
    void do_setLog2LogLut(int meshSize, const uint16_t* data, camera_image_core::LutOrder order, int scale) override;
    void do_getRgbGain(unsigned nodeId, camera_image_core::RgbGain& gain) override;
    void onWhiteBalanceChanged(bool colorTemperatureChanged, bool tintChanged) override;
    void do_getMatrix4VideoEncoder(unsigned nodeId, camera_image_core::Int32Mat3x3& matrix, int scale,
                                   camera_image_core::Int32Vec3& inputOffset, int inputOffsetBits,
                                   camera_image_core::Int32Vec3& outputOffset, int outputOffsetBits,
                                   camera_image_core::EncoderRange range, camera_image_core::EncoderSignal signal,
                                   bool noMark) override;
    void onLookReset() override {}
    void do_updateNormalization() override {}
    double setLutIntensity(double intensity) override { return intensity; }
    void do_setMulticamMode(uint8_t mode) override;
    void do_setDisplayCalibration(const camera_image_core::DisplayCalibration* calibration, int monitorId) override;
    const camera_image_core::DisplayCalibration* do_getDisplayCalibration(int monitorId) override;
    void onMccChanged() override {}
};

} // namespace TestSupport
