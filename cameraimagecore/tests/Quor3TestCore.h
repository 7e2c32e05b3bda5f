#pragma once

#include "CameraImageCoreTestCore.h"
#include "Quor3InertHooks.h"
#include "colorSpace/cicDisplayCalibration.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "quor3/cicQuor3ImageCore.h"

#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

// A complete third-generation core for the tests of the abstract class. Nodes: 1 (LUT, the Telu4
// curve), 4 (LUT, a plain function), 5 (RGB LUT), 2 (RGB gain), 10, 41 and 20 (3D LUTs), 11
// (gain/offset), 26 (matrix), and plain nodes for every id a dataset kind marks. Parameters: look
// 10006 and read-only look 10007, read-only texture 1210 ahead of texture 1201 and 1202 (1203 too
// when withExtraTexture), white balance 2001 to 2005, normal gain 6001 and offset 6002. The
// derived operations record what reaches them.
class Quor3TestCore : public Quor3InertHooks<camera_image_core::Quor3ImageCore> {
public:
    explicit Quor3TestCore(bool withExtraTexture = false);

    // CameraImageCore.
    void do_getMatrix(unsigned nodeId, double* matrix) override;
    camera_image_core::LutFunc* getLutFunc(unsigned nodeId, bool flag) const override;
    camera_image_core::LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) override;
    bool createNodes() override;
    bool createParameters() override;

    // Quor3ImageCore.
    camera_image_core::DisplayColorSpaceBase* getMonitorDisplayColorSpace(camera_image_core::ColorSpace colorSpace,
                                                                          unsigned monitorId) override;
    std::string do_getActiveFilterbankId(unsigned nodeId, camera_image_core::ColorSpaceChannel channel,
                                         camera_image_core::FilterEffect effect) const override;
    void do_setActiveFilterbankIds(camera_image_core::txq::QuorTextureFile& texture) override;
    camera_image_core::LutFunc3D* do_get3dLut(unsigned /*nodeId*/) override { return &cube; }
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
    void onLookReset() override { ++lookResets; }
    void do_updateNormalization() override { ++normalizationUpdates; }
    void do_setMulticamMode(uint8_t mode) override { m_multicamMode = mode; }
    void do_setDisplayCalibration(const camera_image_core::DisplayCalibration* calibration, int monitorId) override;
    const camera_image_core::DisplayCalibration* do_getDisplayCalibration(int monitorId) override;
    void onMccChanged() override { ++mccChanges; }

    double value(unsigned id) const { return findParameter(id).value; }
    void store(unsigned id, double value) { findParameter(id).value = value; }
    int changeCount(unsigned nodeId) const { return getNode(nodeId, 0)->changeCount; }
    void setWhiteBalanceMode(int mode) { m_whiteBalanceMode = mode; }
    int whiteBalanceMode() const { return m_whiteBalanceMode; }
    void setColorTemperatureOverride(double value)
    {
        m_colorTemperatureOverride = value;
        m_colorTemperatureOverrideSet = true;
    }
    // Installs a colour-LUT set, which nothing in the library does.
    void installColorLuts(std::unique_ptr<camera_image_core::Quor3ColorLuts> colorLuts);

    ScaledLutFunc plainFunction;
    camera_image_core::LutFuncRgb rgbFunction;
    camera_image_core::LutFunc3D cube;
    // What do_get3dLut with a mode hands back in the mode.
    camera_image_core::LutMode modeToReport = 7;
    // The last display calibration handed to the core (a V3 copy) and how often one arrived.
    std::unique_ptr<camera_image_core::DisplayCalibrationV3> calibration;
    int calibrationsSet = 0;
    int lastMonitorId = -1;
    // do_getDisplayCalibration throws: 1 a CicSignal 6, 2 a std::runtime_error.
    int getCalibrationFailure = 0;
    std::string activeIds[4] = {"tl", "tc", "sl", "sc"};
    int activeIdUpdates = 0;
    int lookResets = 0;
    int normalizationUpdates = 0;
    int mccChanges = 0;
    int whiteBalanceChanges = 0;

private:
    bool m_withExtraTexture;
};

} // namespace TestSupport
