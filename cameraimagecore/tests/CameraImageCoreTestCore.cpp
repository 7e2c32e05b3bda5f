/*
 * Builds a small concrete image core for tests. The constructor fills nodes, parameters, auxiliary
 * nodes and modes through the overridden create hooks, then loads the system calibration, passing
 * each step's result to updateInitialized. The pipeline getters return fixed public arrays and
 * functions by node id and throw CicSignal for ids they do not serve; the throwInvalidArgument
 * flag makes several of them throw std::invalid_argument instead. Parameter-change reactions count
 * each call, record whether temperature or gains changed last and mark a node changed.
 * updateWhiteBalance then recomputes the other side and puts the mode back into agreement.
 */
#include "CameraImageCoreTestCore.h"

#include "error/cicExceptions.h"

#include <memory>
#include <stdexcept>

namespace TestSupport {

using namespace camera_image_core;

// Passes the camera type and 1 to the base core, then runs the create hooks and the calibration
// load in a fixed order, each result going to updateInitialized.
TestImageCore::TestImageCore(int cameraType)
    : CameraImageCore(cameraType, 1)
{
    // Each create hook here ends by returning true, so only the calibration load can report a
    // failure.
    updateInitialized(createNodes());
    updateInitialized(createParameters());
    updateInitialized(createAuxiliaryNodes());
    updateInitialized(createModes());
    try {
        // Success means loadSystemCalibration returned ErrorCodeSuccess. A CicSignal thrown during
        // the load is caught, logged and reported as false, but any other exception leaves the
        // constructor.
        updateInitialized(loadSystemCalibration(cameraType, true) == ErrorCodeSuccess);
    } catch (const CicSignal& signal) {
        logSignal(signal);
        updateInitialized(false);
    }
}

// The getters below serve node ids 1, 2, 3, 5, 10 and 26; nodes 40 and the second node 5 have no
// dedicated getter.
bool TestImageCore::createNodes()
{
    m_nodes.push_back(std::make_shared<PipelineNodeLut>(1, 0, NodeCategoryLut, "lut", "undefined"));
    m_nodes.push_back(
        std::make_shared<PipelineNodeGainOffset>(2, 1, NodeCategoryRgbGainOffset, "whiteBalance", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeRgbMatrix>(3, 2, NodeCategoryRgbMatrix, "matrix", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeRgbLut>(5, 3, NodeCategoryRgbLut, "rgbLut", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNode3DLut>(10, 5, NodeCategory3dLut, "cube", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeBasic>(40, 10, NodeCategoryNoiseReduction, "noise", "undefined"));
    // A second node with id 5 and category RgbGain; id-based lookups such as getRgbLutFunc(5)
    // cannot tell it apart from the RGB LUT node.
    m_nodes.push_back(std::make_shared<PipelineNodeBasic>(5, 3, NodeCategoryRgbGain, "rgbGainTwin", "undefined"));
    // A plain node whose matrix do_getMatrix derives from the calibration at the current colour
    // temperature rather than from the public matrix array.
    m_nodes.push_back(std::make_shared<PipelineNodeBasic>(26, 0, NodeCategoryRgbMatrix, "cameraMatrix", "undefined"));
    return true;
}

// m_auxiliaryNodes holds unique pointers, unlike the shared pointers in m_nodes.
bool TestImageCore::createAuxiliaryNodes()
{
    m_auxiliaryNodes.push_back(std::make_unique<PipelineNodeBasic>(3, 1, NodeCategoryRgbMatrix, "side", "undefined"));
    return true;
}

// Each parameter gets an id, a group, a flag, a name, then default, minimum and maximum. For
// example, colorTemperature starts at 5600 within 1700 to 50000. The flag is true only for 101 and
// 2002.
bool TestImageCore::createParameters()
{
    m_parameters.push_back(std::make_shared<PipelineParameter>(100, ParameterGroupLook, false, "gain", 1.0, 0.0, 10.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(101, ParameterGroupProcessing, true, "fixed", 2.0, 0.0, 4.0));
    m_parameters.push_back(std::make_shared<PipelineParameter>(2001, ParameterGroupCameraState, false,
                                                               "colorTemperature", 5600.0, 1700.0, 50000.0));
    m_parameters.push_back(std::make_shared<PipelineParameter>(2002, ParameterGroupInternal, true,
                                                               "validColorTemperature", 1.0, 0.0, 1.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(2003, ParameterGroupCameraState, false, "tint", 0.0, -100.0, 100.0));
    // redGain and blueGain are written by setCctAndTint and read by updateWhiteBalance when the
    // gains changed last.
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(2004, ParameterGroupInternal, false, "redGain", 2.0, 0.1, 10.0));
    m_parameters.push_back(
        std::make_shared<PipelineParameter>(2005, ParameterGroupInternal, false, "blueGain", 1.7, 0.1, 10.0));
    return true;
}

// Two modes share the first number 1 and differ only in the second, 0 and 5.
bool TestImageCore::createModes()
{
    m_modes.push_back(std::make_unique<PipelineMode>(1, 0));
    m_modes.push_back(std::make_unique<PipelineMode>(1, 5));
    m_modes.push_back(std::make_unique<PipelineMode>(2, 0));
    return true;
}

// Node 3 gets a copy of the nine values in matrix, and node 26 gets the calibration matrix at
// parameter 2001's current value. Any other id throws ErrorCodeUnknownId. The invalid_argument
// check comes first, so it wins even for known ids. out must have room for nine doubles.
void TestImageCore::do_getMatrix(unsigned nodeId, double* out)
{
    if (throwInvalidArgument) {
        throw std::invalid_argument("bad matrix");
    }
    if (nodeId == 3) {
        std::copy(matrix.begin(), matrix.end(), out);
    } else if (nodeId == 26) {
        double colorTemperature = 0.0;
        // Reads the current colour temperature into the local before it is handed to
        // getCalibrationMatrix.
        getParam(2001, colorTemperature);
        getCalibrationMatrix(out, colorTemperature);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
}

// Only node 1 has a LUT function: the mutable lutFunction, whose gain tests can change. Other ids
// get nullptr instead of an exception, unlike get3dLutFunc.
LutFunc* TestImageCore::getLutFunc(unsigned nodeId, bool /*flag*/) const
{
    if (throwInvalidArgument) {
        throw std::invalid_argument("bad lut");
    }
    return nodeId == 1 ? &lutFunction : nullptr;
}

// Returns the member RGB LUT for id 5 and nullptr otherwise. The requested size is ignored and
// throwInvalidArgument is not checked here.
LutFuncRgb* TestImageCore::getRgbLutFunc(unsigned nodeId, int /*size*/)
{
    return nodeId == 5 ? &m_rgbFunction : nullptr;
}

// An unknown id throws CicSignal here. m_cubeFunction is mutable so that this const method can
// return a non-const pointer.
LutFunc3D* TestImageCore::get3dLutFunc(unsigned nodeId) const
{
    if (nodeId != 10) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown lut node");
    }
    return &m_cubeFunction;
}

// Only node 2, the white-balance node, is served; out must have room for the six values of
// gainOffset.
void TestImageCore::do_getRgbGainOffset(unsigned nodeId, double* out)
{
    if (nodeId != 2) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node");
    }
    std::copy(gainOffset.begin(), gainOffset.end(), out);
}

// If temperature or tint changed last, gains are derived from 2001 and 2003. If gains changed
// last, temperature and tint are derived from 2004 and 2005. In every case the mode ends as
// WhiteBalanceModeInAgreement, so an immediate second call recomputes nothing.
void TestImageCore::updateWhiteBalance()
{
    if (throwInvalidArgument) {
        throw std::invalid_argument("bad white balance");
    }
    if (m_whiteBalanceMode == WhiteBalanceModeTemperatureNewer) {
        setCctAndTint(value(2001), value(2003));
    } else if (m_whiteBalanceMode == WhiteBalanceModeGainsNewer) {
        setRgbGains(value(2004), value(2005));
    }
    m_whiteBalanceMode = WhiteBalanceModeInAgreement;
}

// Counts the call and derives red and blue gains from temperature and tint. It then stores all
// four values straight into the parameters' value fields rather than through a setter.
void TestImageCore::setCctAndTint(double colorTemperature, double tint)
{
    ++cctAndTintCalls;
    double red = 0.0;
    double blue = 0.0;
    computeWhiteBalanceGains(&red, &blue, colorTemperature, tint);
    findParameter(2001).value = colorTemperature;
    findParameter(2003).value = tint;
    findParameter(2004).value = red;
    findParameter(2005).value = blue;
}

// Counts the call and derives temperature and tint from the gains. Only 2001 and 2003 are written;
// the gain parameters keep the values passed in through them.
void TestImageCore::setRgbGains(double redGain, double blueGain)
{
    ++rgbGainsCalls;
    double colorTemperature = 0.0;
    double tint = 0.0;
    computeCctAndTint(&colorTemperature, &tint, false, redGain, blueGain);
    findParameter(2001).value = colorTemperature;
    findParameter(2003).value = tint;
}

// The call is counted before the failParamChanged check, so a failing reaction still shows in
// paramChangedCalls. 2001 or 2003 make temperature newer and 2004 or 2005 make gains newer, both
// marking node 2. Every other parameter marks node 1. The old value is not used.
void TestImageCore::handleParamChanged(PipelineParameter& parameter, double /*oldValue*/)
{
    ++paramChangedCalls;
    if (failParamChanged) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "reaction failed");
    }
    switch (parameter.id) {
    case 2001:
    case 2003:
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        markNodeChanged(2);
        break;
    case 2004:
    case 2005:
        m_whiteBalanceMode = WhiteBalanceModeGainsNewer;
        markNodeChanged(2);
        break;
    default:
        markNodeChanged(1);
        break;
    }
}

// Only counts the call; the mode itself is not inspected.
void TestImageCore::handleModeChanged(PipelineMode& /*mode*/)
{
    ++modeChangedCalls;
}

// Records the configuration for tests and stores it, converted to int32_t, as the active
// configuration.
void TestImageCore::handleConfigurationChanged(unsigned configuration)
{
    ++configurationChangedCalls;
    lastConfiguration = configuration;
    m_activeConfiguration = static_cast<int32_t>(configuration);
}

} // namespace TestSupport
