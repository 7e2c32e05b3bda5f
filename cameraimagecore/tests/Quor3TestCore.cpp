/*
 * Provides a small image core for tests on top of Quor3InertHooks, with a fixed node graph and
 * parameter set. Hook overrides either return fixed test objects, such as an identity matrix, one
 * shared cube and test LUT functions, or throw CicSignal for ids and calls they do not support.
 * Counters and fields such as activeIdUpdates, whiteBalanceChanges, calibrationsSet and
 * lastMonitorId record what the base class called. getCalibrationFailure and modeToReport let a
 * test choose the responses.
 */
#include "Quor3TestCore.h"

#include "error/cicExceptions.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <stdexcept>

namespace TestSupport {

using namespace camera_image_core;

// The initializer list sets m_withExtraTexture before the body calls createParameters, which reads
// it. Nodes, then parameters, then the calibration are built, and each outcome goes to
// updateInitialized.
Quor3TestCore::Quor3TestCore(bool withExtraTexture)
    : Quor3InertHooks(10, 1, telu4Params)
    , m_withExtraTexture(withExtraTexture)
{
    updateInitialized(createNodes());
    updateInitialized(createParameters());
    updateInitialized(loadSystemCalibration(10, true) == ErrorCodeSuccess);
}

bool Quor3TestCore::createNodes()
{
    // The arguments are id, parent id, category, name and alias. The chain 1→4→2→5→10→41→11 is
    // pushed parent first, and 20, 26 and the basic nodes are roots.
    m_nodes.push_back(std::make_shared<PipelineNodeLut>(1, 0, NodeCategoryLut, "telu", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeLut>(4, 1, NodeCategoryLut, "plain", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeRgbGain>(2, 4, NodeCategoryRgbGain, "whiteBalance", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeRgbLut>(5, 2, NodeCategoryRgbLut, "rgbLut", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNode3DLut>(10, 5, NodeCategory3dLut, "look", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNode3DLut>(41, 10, NodeCategory3dLut, "drt", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNode3DLut>(20, 0, NodeCategory3dLut, "sarnCube", "undefined"));
    m_nodes.push_back(
        std::make_shared<PipelineNodeGainOffset>(11, 41, NodeCategoryRgbGainOffset, "normal", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeRgbMatrix>(26, 0, NodeCategoryRgbMatrix, "ycbcr", "undefined"));
    // Fourteen placeholder roots, all with the noise-reduction category.
    for (const int id : {21, 27, 28, 30, 31, 32, 33, 45, 46, 47, 48, 49, 50, 51}) {
        m_nodes.push_back(std::make_shared<PipelineNodeBasic>(id, 0, NodeCategoryNoiseReduction, "data", "undefined"));
    }
    return true;
}

bool Quor3TestCore::createParameters()
{
    // The arguments are id, group, read-only flag, value, min and max; every parameter is named
    // "p".
    const auto add = [this](int id, int group, bool readOnly, double value, double min, double max) {
        m_parameters.push_back(std::make_shared<PipelineParameter>(id, group, readOnly, "p", value, min, max));
    };
    add(10006, ParameterGroupLook, false, 1.0, 0.0, 4.0);
    add(10007, ParameterGroupLook, true, 2.0, 0.0, 4.0);
    add(1210, ParameterGroupTexture, true, 0.5, 0.0, 1.0);
    add(1201, ParameterGroupTexture, false, 0.25, 0.0, 1.0);
    add(1202, ParameterGroupTexture, false, 0.0, -1.0, 1.0);
    // 1203 exists only when the core was built with withExtraTexture.
    if (m_withExtraTexture) {
        add(1203, ParameterGroupTexture, false, 0.125, 0.0, 1.0);
    }
    add(2001, ParameterGroupCameraState, false, 5600.0, 1700.0, 50000.0);
    add(2002, ParameterGroupInternal, true, 5600.0, 0.0, 50000.0);
    add(2003, ParameterGroupCameraState, false, 0.0, -100.0, 100.0);
    // 2004 and 2005 become the red and blue gains in do_getRgbGain.
    add(2004, ParameterGroupInternal, false, 2.0, 0.1, 10.0);
    add(2005, ParameterGroupInternal, false, 1.7, 0.1, 10.0);
    add(6001, ParameterGroupInternal, false, 1.25, 0.0, 10.0);
    add(6002, ParameterGroupInternal, false, -0.125, -1.0, 1.0);
    return true;
}

void Quor3TestCore::do_getMatrix(unsigned nodeId, double* matrix)
{
    // Only node 26 has a matrix here; any other id throws ErrorCodeUnknownId.
    if (nodeId != 26) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Writes nine values, so the caller's buffer must hold at least nine doubles.
    std::copy(std::begin(identity), std::end(identity), matrix);
}

LutFunc* Quor3TestCore::getLutFunc(unsigned nodeId, bool /*flag*/) const
{
    if (nodeId == 1) {
        return getTelu4();
    }
    // Node 1 gets the base class's telu4 function, node 4 gets plainFunction and any other id gets
    // nullptr; const_cast is needed because the method is const.
    return nodeId == 4 ? const_cast<ScaledLutFunc*>(&plainFunction) : nullptr;
}

LutFuncRgb* Quor3TestCore::getRgbLutFunc(unsigned nodeId, int /*size*/)
{
    return nodeId == 5 ? &rgbFunction : nullptr;
}

DisplayColorSpaceBase* Quor3TestCore::getMonitorDisplayColorSpace(ColorSpace colorSpace, unsigned /*monitorId*/)
{
    return getColorSpace(colorSpace);
}

std::string Quor3TestCore::do_getActiveFilterbankId(unsigned nodeId, ColorSpaceChannel channel,
                                                    FilterEffect effect) const
{
    if (nodeId != 32) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown scaler node");
    }
    // The slot is 2 for smooth plus 1 for chroma: smooth chroma gives 3 and texture luma gives 0,
    // matching the order filled in do_setActiveFilterbankIds.
    return activeIds[(effect == FilterEffectSmooth ? 2 : 0) + (channel == ColorSpaceChannelChroma ? 1 : 0)];
}

void Quor3TestCore::do_setActiveFilterbankIds(txq::QuorTextureFile& texture)
{
    activeIds[0] = texture.getFilterbankIDTextureLumaString();
    activeIds[1] = texture.getFilterbankIDTextureChromaString();
    activeIds[2] = texture.getFilterbankIDSmoothLumaString();
    activeIds[3] = texture.getFilterbankIDSmoothChromaString();
    ++activeIdUpdates;
}

LutFunc3D* Quor3TestCore::do_get3dLut(unsigned /*nodeId*/, ColorSpace /*target*/)
{
    // Both overloads return the same cube whatever node is asked for.
    return &cube;
}

LutFunc3D* Quor3TestCore::do_get3dLut(unsigned /*nodeId*/, LutMode& mode)
{
    mode = modeToReport;
    return &cube;
}

void Quor3TestCore::do_setLog2LogLut(int /*meshSize*/, const uint16_t* /*data*/, LutOrder /*order*/, int /*scale*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "no Log2Log LUT in the test core");
}

void Quor3TestCore::do_getRgbGain(unsigned nodeId, RgbGain& gain)
{
    if (nodeId != 2) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown RgbGain node");
    }
    // Green is fixed at 1.0, so the defaults give {2.0, 1.0, 1.7}.
    gain = {value(2004), 1.0, value(2005)};
}

void Quor3TestCore::onWhiteBalanceChanged(bool /*colorTemperatureChanged*/, bool /*tintChanged*/)
{
    ++whiteBalanceChanges;
}

void Quor3TestCore::do_getMatrix4VideoEncoder(unsigned /*nodeId*/, Int32Mat3x3& /*matrix*/, int /*scale*/,
                                              Int32Vec3& /*inputOffset*/, int /*inputOffsetBits*/,
                                              Int32Vec3& /*outputOffset*/, int /*outputOffsetBits*/,
                                              EncoderRange /*range*/, EncoderSignal /*signal*/, bool /*noMark*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "no video encoder in the test core");
}

void Quor3TestCore::do_setDisplayCalibration(const DisplayCalibration* record, int monitorId)
{
    // dynamic_cast to a reference throws std::bad_cast unless the record is a
    // DisplayCalibrationV3; the record must not be null. The copy is owned here and replaces any
    // earlier one.
    calibration = std::make_unique<DisplayCalibrationV3>(dynamic_cast<const DisplayCalibrationV3&>(*record));
    lastMonitorId = monitorId;
    ++calibrationsSet;
}

const DisplayCalibration* Quor3TestCore::do_getDisplayCalibration(int /*monitorId*/)
{
    // A value of 1 throws CicSignal and 2 throws std::runtime_error; any other value returns the
    // stored record, or nullptr if none has been set.
    if (getCalibrationFailure == 1) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "no calibration for this monitor");
    }
    if (getCalibrationFailure == 2) {
        throw std::runtime_error("calibration store broken");
    }
    return calibration.get();
}

void Quor3TestCore::installColorLuts(std::unique_ptr<Quor3ColorLuts> colorLuts)
{
    // Takes ownership and drops any color LUTs installed earlier.
    m_colorLuts = std::move(colorLuts);
}

} // namespace TestSupport
