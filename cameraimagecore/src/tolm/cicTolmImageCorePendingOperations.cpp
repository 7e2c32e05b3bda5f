#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmImageCore.h"

// The parameter-change reactions, the per-node getters and the monitor setters of the core are
// not built yet. Until they are, each reports ErrorCodeNotImplemented through the guarded public
// operations instead of pretending to succeed.

namespace camera_image_core {

namespace {

[[noreturn]] void notImplemented(const char* location)
{
    throw CicSignal(ErrorCodeNotImplemented, location, "Not implemented by TolmImageCore yet");
}

} // namespace

void TolmImageCore::handleParamChanged(PipelineParameter& /*parameter*/, double /*oldValue*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::handleModeChanged(PipelineMode& /*mode*/)
{
    notImplemented(CIC_LOCATION);
}

DisplayColorSpaceBase* TolmImageCore::getMonitorDisplayColorSpace(ColorSpace /*colorSpace*/, unsigned /*monitorId*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_setLog2LogLut(int /*meshSize*/, const uint16_t* /*data*/, LutOrder /*order*/, int /*scale*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::onWhiteBalanceChanged(bool /*colorTemperatureChanged*/, bool /*tintChanged*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::onLookReset()
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_updateNormalization()
{
    notImplemented(CIC_LOCATION);
}

double TolmImageCore::setLutIntensity(double /*intensity*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_setMulticamMode(uint8_t /*mode*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_setDisplayCalibration(const DisplayCalibration* /*calibration*/, int /*monitorId*/)
{
    notImplemented(CIC_LOCATION);
}

const DisplayCalibration* TolmImageCore::do_getDisplayCalibration(int /*monitorId*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::onMccChanged()
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_setMonitorColorSpace(unsigned /*monitorId*/, const DisplayColorSpaceBase* /*colorSpace*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::onFalseColorZonesChanged()
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_getDefaultCalibration(unsigned /*monitorId*/, const DisplayCalibration** /*out*/)
{
    notImplemented(CIC_LOCATION);
}

} // namespace camera_image_core
