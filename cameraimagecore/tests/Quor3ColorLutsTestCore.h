#pragma once

#include "Quor3InertHooks.h"

#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "quor3/cicQuor3ImageCore.h"

namespace TestSupport {

// A third-generation core with nothing but what the colour-LUT slots ask of it: its colour
// spaces, its Telu4 curve, and per monitor branch a calibrated display and whether the branch
// needs the display calibration. Every other operation is inert.
class ColorLutsTestCore : public Quor3InertHooks<camera_image_core::Quor3ImageCore> {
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
    bool createNodes() override { return true; }
    bool createParameters() override { return true; }
    std::string do_getActiveFilterbankId(unsigned nodeId, camera_image_core::ColorSpaceChannel channel,
                                         camera_image_core::FilterEffect effect) const override;
    void do_setActiveFilterbankIds(camera_image_core::txq::QuorTextureFile& texture) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::ColorSpace target) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned nodeId, camera_image_core::LutMode& mode) override;
    void do_getRgbGain(unsigned nodeId, camera_image_core::RgbGain& gain) override;
    void do_getMatrix4VideoEncoder(unsigned nodeId, camera_image_core::Int32Mat3x3& matrix, int scale,
                                   camera_image_core::Int32Vec3& inputOffset, int inputOffsetBits,
                                   camera_image_core::Int32Vec3& outputOffset, int outputOffsetBits,
                                   camera_image_core::EncoderRange range, camera_image_core::EncoderSignal signal,
                                   bool noMark) override;
    void do_setMulticamMode(uint8_t mode) override;
};

} // namespace TestSupport
