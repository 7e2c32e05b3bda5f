/*
 * Defines ColorLutsTestCore, the core under the colour-LUT tests. The colour-space lookup and the
 * calibration query answer from public fields that tests set beforehand, and the lookup also
 * records its arguments so a test can check what the chain builder asked for. Every other hook
 * does nothing, returns null or returns an empty id, so only the colour-space answers shape a
 * chain.
 */
#include "Quor3ColorLutsTestCore.h"

#include "lutFunc/cicTelu4.h"

namespace TestSupport {

using namespace camera_image_core;

// The constructor arguments go to the inert-hooks base unchanged; telu4Params comes from the Telu4
// header included above.
ColorLutsTestCore::ColorLutsTestCore()
    : Quor3InertHooks(10, 1, telu4Params)
{
}

// A test sets calibratedDisplay first and resets requestedColorSpace before each call, so a value
// other than the reset one shows that the lookup was reached.
DisplayColorSpaceBase* ColorLutsTestCore::getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned monitorId)
{
    requestedColorSpace = colorSpace;
    requestedMonitor = monitorId;
    return calibratedDisplay;
}

// The id is ignored, so every branch gets the same needsCalibration answer.
bool ColorLutsTestCore::getColorSpaceInformation(unsigned /*id*/)
{
    return needsCalibration;
}

// The matrix buffer is left untouched; no colour-LUT test reads it.
void ColorLutsTestCore::do_getMatrix(unsigned /*nodeId*/, double* /*matrix*/) {}

// Returning null here, and from the hooks below, makes any path that would use these objects fail
// visibly instead of running on made-up data.
LutFunc* ColorLutsTestCore::getLutFunc(unsigned /*nodeId*/, bool /*flag*/) const
{
    return nullptr;
}

LutFuncRgb* ColorLutsTestCore::getRgbLutFunc(unsigned /*nodeId*/, int /*size*/)
{
    return nullptr;
}

// An empty id for every node and channel.
std::string ColorLutsTestCore::do_getActiveFilterbankId(unsigned /*nodeId*/, ColorSpaceChannel /*channel*/,
                                                        FilterEffect /*effect*/) const
{
    return {};
}

void ColorLutsTestCore::do_setActiveFilterbankIds(txq::QuorTextureFile& /*texture*/) {}

LutFunc3D* ColorLutsTestCore::do_get3dLut(unsigned /*nodeId*/)
{
    return nullptr;
}

LutFunc3D* ColorLutsTestCore::do_get3dLut(unsigned /*nodeId*/, ColorSpace /*target*/)
{
    return nullptr;
}

LutFunc3D* ColorLutsTestCore::do_get3dLut(unsigned /*nodeId*/, LutMode& /*mode*/)
{
    return nullptr;
}

void ColorLutsTestCore::do_getRgbGain(unsigned /*nodeId*/, RgbGain& /*gain*/) {}

void ColorLutsTestCore::do_getMatrix4VideoEncoder(unsigned /*nodeId*/, Int32Mat3x3& /*matrix*/, int /*scale*/,
                                                  Int32Vec3& /*inputOffset*/, int /*inputOffsetBits*/,
                                                  Int32Vec3& /*outputOffset*/, int /*outputOffsetBits*/,
                                                  EncoderRange /*range*/, EncoderSignal /*signal*/, bool /*noMark*/)
{
}

void ColorLutsTestCore::do_setMulticamMode(uint8_t /*mode*/) {}

} // namespace TestSupport
