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

void TolmImageCore::do_getMatrix(unsigned /*nodeId*/, double* /*matrix*/)
{
    notImplemented(CIC_LOCATION);
}

LutFunc* TolmImageCore::getLutFunc(unsigned /*nodeId*/, bool /*noMark*/) const
{
    notImplemented(CIC_LOCATION);
}

LutFuncRgb* TolmImageCore::getRgbLutFunc(unsigned /*nodeId*/, int /*size*/)
{
    notImplemented(CIC_LOCATION);
}

LutFunc3D* TolmImageCore::do_get3dLut(unsigned /*nodeId*/)
{
    notImplemented(CIC_LOCATION);
}

LutFunc3D* TolmImageCore::do_get3dLut(unsigned /*nodeId*/, ColorSpace /*target*/)
{
    notImplemented(CIC_LOCATION);
}

LutFunc3D* TolmImageCore::do_get3dLut(unsigned /*nodeId*/, LutMode& /*mode*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_getRgbGain(unsigned /*nodeId*/, RgbGain& /*gain*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_getMatrix4VideoEncoder(unsigned /*nodeId*/, Int32Mat3x3& /*matrix*/, int /*scale*/,
                                              Int32Vec3& /*inputOffset*/, int /*inputOffsetBits*/,
                                              Int32Vec3& /*outputOffset*/, int /*outputOffsetBits*/,
                                              EncoderRange /*range*/, EncoderSignal /*signal*/, bool /*noMark*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_getScalerNode(unsigned /*nodeId*/, const FilterT<int32_t>*& /*bank*/, int /*coefficientBits*/,
                                     int /*phaseBits*/, bool& /*singleStage*/)
{
    notImplemented(CIC_LOCATION);
}

void TolmImageCore::do_getScalerNode(unsigned /*nodeId*/, const FilterT<double>*& /*bank*/)
{
    notImplemented(CIC_LOCATION);
}

} // namespace camera_image_core
