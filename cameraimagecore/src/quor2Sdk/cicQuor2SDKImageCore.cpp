/*
 * Builds the SDK image core at construction: its chain of processing nodes, its parameter table
 * and its auxiliary nodes. It then answers node queries for scaler filters, sampled curves,
 * matrices and LUT functions. Parameter changes are routed either to the colour LUTs or to the
 * scaler calculator, and each marks the nodes it affects as changed. White balance is deferred: a
 * change to temperature, tint or gains only records which side was edited last, and
 * updateWhiteBalance reconciles the two sides before node 3's matrix is read. Tone and video
 * changes also mark node 10 and call refreshGainOffset.
 */
#include "quor2Sdk/cicQuor2SDKImageCore.h"

#include "cicFrameParameterBounds.h"
#include "error/cicExceptions.h"
#include "lookAndTexture/cicQuor2LookParameterIds.h"

#include <cmath>

namespace camera_image_core {

namespace {

// These are pipeline type numbers compared with m_pipelineType: type 1 is refused in the
// constructor, and type 3 drops the front nodes and the white-balance parameters.
constexpr int kPipelineTypeProcessCamera = 1;
constexpr int kPipelineTypeReduced = 3;
// Scaler lookups pass this category to getNode; 272 is 0x110, the category that createNodes gives
// node 6, which is the only id that checkScalerNode accepts.
constexpr int kScalerCategory = 272;
constexpr unsigned kScalerNode = 6;

// Describes one parameter: its id, group, read-only flag, default and bounds; createParameters
// ignores min and max for the normalising gain and offset ids.
struct ParameterRow {
    int id;
    int group;
    bool readOnly;
    double defaultValue;
    double min;
    double max;
};

// Rows 2 to 6 (the white-balance parameters) are left out with the reduced pipeline.
constexpr ParameterRow kParameterRows[] = {
    {1001, 2, false, 800, kExposureIndexBounds.min, kExposureIndexBounds.max},
    {2001, 0, false, 3200, kColorTemperatureBounds.min, kColorTemperatureBounds.max},
    {2002, 0, true, 3200, 2000, 11000},
    {2003, 0, false, 0, kGreenMagentaTintBounds.min, kGreenMagentaTintBounds.max},
    {2004, 2, false, 1, 0.43, 27},
    {2005, 2, false, 1, 0.43, 27},
    {7004, 2, false, 1, 1, 8000},
    {7005, 2, false, 1, 1, 8000},
    {7002, 2, false, 0.5, 0, 4},
    {7003, 2, false, 0.5, 0, 1},
    {7011, 2, false, 32, 32, 32},
    {3011, 1, false, 1, 0.5, 2},
    {3012, 1, false, 1, 0.5, 2},
    {3013, 1, false, 1, 0.5, 2},
    {3001, 1, false, 0, -0.5, 0.5},
    {3002, 1, false, 0, -0.5, 0.5},
    {3003, 1, false, 0, -0.5, 0.5},
    {3021, 1, false, 1, 0.5, 2},
    {3022, 1, false, 1, 0.5, 2},
    {3023, 1, false, 1, 0.5, 2},
    {3040, 1, false, 1, 0, 2},
    {4002, 1, false, 0.5, 0, 1},
    {4001, 1, false, 0.5, 0, 1},
    {5040, 1, false, 1, 0, 2},
    {5051, 1, false, 1, 0.5, 2},
    {5061, 1, false, 1, 0, 2},
    {5062, 1, false, 1, 0, 2},
    {5063, 1, false, 1, 0, 2},
    {5064, 1, false, 1, 0, 2},
    {5065, 1, false, 1, 0, 2},
    {5066, 1, false, 1, 0, 2},
    {6001, 0, true, 1, 0, 0},
    {6002, 0, true, 0, 0, 0},
    {5067, 1, false, 1, 0.5, 2},
    {5068, 1, false, 1, 0.5, 2},
    {5069, 1, false, 1, 0.5, 2},
    {5070, 1, false, 1, 0.5, 2},
    {5071, 1, false, 1, 0.5, 2},
    {5072, 1, false, 1, 0.5, 2},
    {5073, 1, false, 0, -0.3, 0.3},
    {5074, 1, false, 0, -0.3, 0.3},
    {5075, 1, false, 0, -0.3, 0.3},
};

} // namespace

// Any throw inside the try block, including the refusal of type 1, ends in logError and
// failConstruction instead of leaving the constructor.
Quor2SDKImageCore::Quor2SDKImageCore(int cameraType, int pipelineType)
    : Quor2ImageCore(cameraType, pipelineType, telu3ParamsGray010)
{
    try {
        if (pipelineType == kPipelineTypeProcessCamera) {
            throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No pipeline of type processCamera allowed!");
        }
        // If the base constructor left the core uninitialised, nothing else is built.
        if (!isInitialized()) {
            return;
        }
        // Nodes are built first, then parameters, then auxiliary nodes, and updateInitialized
        // receives each builder's result in turn.
        updateInitialized(createNodes());
        updateInitialized(createParameters());
        updateInitialized(createAuxiliaryNodes());
        // Exposure index 800 matches the default of parameter 1001, and refreshGainOffset follows
        // so that the normalisation reflects it.
        colorLuts().setExposureIndex(800);
        refreshGainOffset();
        colorLuts().setLutNode5(colorLuts().getTelu3());
        // The calculator's settings match the defaults of parameters 7004, 7005, 7011, 7002 and
        // 7003 (1, 1, 32, 0.5 and 0.5); the tap count of 9 has no parameter.
        m_auraCalculator = std::make_unique<aura_calc::AuraCalculatorLinear>(0);
        m_auraCalculator->setInputScaleFactor(1);
        m_auraCalculator->setOutputScaleFactor(1);
        m_auraCalculator->setNumberOfTaps(9);
        m_auraCalculator->setMaxPhaseNumber(32);
        m_auraCalculator->setSharpening(0.5);
        m_auraCalculator->setDetail(0.5);
        // The reduced pipeline returns here, so it skips calibration loading and the ND filter
        // setting.
        if (pipelineType == kPipelineTypeReduced) {
            return;
        }
        loadRequiredSystemCalibration(cameraType, false);
        setNDFilter(0);
    } catch (...) {
        logError(CIC_LOCATION, "initialization of Quor2SDKImageCore failed");
        failConstruction();
    }
}

Quor2SDKImageCore::~Quor2SDKImageCore() = default;

// Nodes are linked through their parent ids: the full pipeline runs 2, 3, 5, 6, 8, 9, 10, 11 under
// root 0, while the reduced pipeline starts at node 6 with parent 0.
bool Quor2SDKImageCore::createNodes()
{
    const bool reduced = m_pipelineType == kPipelineTypeReduced;
    const auto add = [&](int id, int parent, int category) {
        m_nodes.push_back(std::make_shared<PipelineNodeBase>(id, parent, category, "undefined", "undefined"));
    };
    if (!reduced) {
        add(2, 0, 0x21);
        add(3, 2, 0x31);
        add(5, 3, 0x10);
    }
    add(6, reduced ? 0 : 5, 0x110);
    add(8, 6, 0x20);
    add(9, 8, 0x31);
    add(10, 9, 0x30);
    add(11, 10, 0x23);
    return true;
}

bool Quor2SDKImageCore::createAuxiliaryNodes()
{
    // Each of these five ids gets parent 5 and category 0x30.
    for (const int id : {12, 13, 10, 14, 15}) {
        m_auxiliaryNodes.push_back(std::make_unique<PipelineNodeBasic>(id, 5, 0x30, "undefined", "undefined"));
    }
    return true;
}

bool Quor2SDKImageCore::createParameters()
{
    const bool reduced = m_pipelineType == kPipelineTypeReduced;
    for (const ParameterRow& row : kParameterRows) {
        // The reduced pipeline leaves out the white-balance ids 2001 to 2005.
        if (reduced && row.id >= 2001 && row.id <= 2005) {
            continue;
        }
        // Rows whose id equals the normalising gain or offset id are built with the constructor
        // that takes only a default, so they carry no bounds.
        if (row.id == static_cast<int>(kNormalisingGainId) || row.id == static_cast<int>(kNormalisingOffsetId)) {
            m_parameters.push_back(
                std::make_shared<PipelineParameter>(row.id, row.group, row.readOnly, "unknown", row.defaultValue));
        } else {
            m_parameters.push_back(std::make_shared<PipelineParameter>(row.id, row.group, row.readOnly, "unknown",
                                                                       row.defaultValue, row.min, row.max));
        }
    }
    return true;
}

void Quor2SDKImageCore::checkScalerNode(unsigned nodeId) const
{
    // Any id other than 6 throws the unknown-id signal.
    if (nodeId != kScalerNode) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown scaler node");
    }
}

int Quor2SDKImageCore::getScalerNode(unsigned nodeId, const FilterT<double>*& filters) const
{
    // The int result comes from executeGuarded; filters is assigned only after both checks pass,
    // so a failed check leaves it unchanged.
    return executeGuarded([&] {
        getNode(nodeId, kScalerCategory);
        checkScalerNode(nodeId);
        // The filters depend on m_sensorId, which setSensorId sets.
        filters = m_auraCalculator->getFilters(m_sensorId);
    });
}

// This integer variant passes bits1 and bits2 on as uint32_t, so a negative value wraps modulo
// 2^32.
int Quor2SDKImageCore::getScalerNode(unsigned nodeId, const FilterT<int32_t>*& filters, int bits1, int bits2) const
{
    return executeGuarded([&] {
        getNode(nodeId, kScalerCategory);
        checkScalerNode(nodeId);
        filters =
            m_auraCalculator->getFiltersInt(m_sensorId, static_cast<uint32_t>(bits1), static_cast<uint32_t>(bits2));
    });
}

void Quor2SDKImageCore::getScalerStrengths(unsigned nodeId, double& first, double& second) const
{
    // Unlike getScalerNode this call is not guarded, so an unknown node id throws to the caller.
    checkScalerNode(nodeId);
    m_auraCalculator->getStrengths(first, second);
}

void Quor2SDKImageCore::getScalerDefaults(unsigned nodeId, double& sharpening, double& detail) const
{
    checkScalerNode(nodeId);
    m_auraCalculator->getDefaultSharpeningAndDetail(sharpening, detail);
}

// Samples count evenly spaced inputs from 0 to 1. Node 5 gives Telu3's evaluate and reports an
// input range of 0 to 65535; node 7012 gives Telu3's toSceneLinear and reports 0 to 1.
int Quor2SDKImageCore::getLutFloat(unsigned nodeId, unsigned count, float* out, float& inputMin, float& inputMax) const
{
    return executeGuarded([&] {
        const Telu3& telu3 = *colorLuts().getTelu3();
        bool sceneLinear = false;
        if (nodeId == 5) {
            inputMin = 0.0F;
            inputMax = 65535.0F;
        } else if (nodeId == 7012) {
            inputMin = 0.0F;
            inputMax = 1.0F;
            sceneLinear = true;
        } else {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node requested!");
        }
        // Example: count 5 gives step 0.25 and inputs 0, 0.25, 0.5, 0.75 and 1; count 1 samples
        // only x = 0, and count 0 writes nothing.
        const double step = count > 1 ? 1.0 / (count - 1) : 0.0;
        double x = 0.0;
        for (unsigned i = 0; i < count; ++i) {
            out[i] = static_cast<float>(sceneLinear ? telu3.toSceneLinear(x) : telu3.evaluate(x));
            x += step;
        }
    });
}

void Quor2SDKImageCore::do_getMatrix(unsigned nodeId, double* matrix)
{
    // Pending white balance is reconciled first, so the calibration matrix uses the current
    // temperature from parameter 2001.
    if (nodeId == 3) {
        updateWhiteBalance();
        getCalibrationMatrix(matrix, findParameter(2001).value);
    } else if (nodeId == 9) {
        // Node 9 copies the nine saturation-matrix entries unchanged.
        std::copy(colorLuts().getSaturationMatrix(), colorLuts().getSaturationMatrix() + 9, matrix);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
    }
}

LutFunc* Quor2SDKImageCore::getLutFunc(unsigned nodeId, bool /*flag*/) const
{
    // Node 5 gives the Telu3 curve and node 11 the gain-offset CDL; the flag is ignored.
    if (nodeId == 5) {
        return colorLuts().getTelu3().get();
    }
    if (nodeId == 11) {
        return &colorLuts().getGainOffsetCdl();
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown lut node");
}

LutFuncRgb* Quor2SDKImageCore::getRgbLutFunc(unsigned nodeId, int /*size*/)
{
    if (nodeId == 8) {
        return &colorLuts().getCdlTriple();
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown rgb lut node");
}

void Quor2SDKImageCore::updateWhiteBalance()
{
    // Applies whichever side was edited last: temperature and tint recompute the gains, and gains
    // recompute temperature and tint. If that conversion throws, the mode stays pending and the
    // next call retries.
    if (m_whiteBalanceMode == WhiteBalanceModeTemperatureNewer) {
        setCctAndTint(findParameter(2001).value, findParameter(2003).value);
    } else if (m_whiteBalanceMode == WhiteBalanceModeGainsNewer) {
        setRgbGains(findParameter(2004).value, findParameter(2005).value);
    }
    // Once the mode records agreement, later calls do nothing until a parameter change flags one
    // side again.
    m_whiteBalanceMode = WhiteBalanceModeInAgreement;
}

void Quor2SDKImageCore::setCctAndTint(double colorTemperature, double tint)
{
    double red = 1.0;
    double blue = 1.0;
    // A failing conversion throws with the code it returned, before any parameter is written.
    if (const int code = computeWhiteBalanceGains(&red, &blue, colorTemperature, tint); code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, "white-balance gains not available");
    }
    // The gains go to 2004 and 2005, and the temperature goes both to 2001 and to the read-only
    // 2002.
    findParameter(2004).value = red;
    findParameter(2005).value = blue;
    findParameter(2002).value = colorTemperature;
    findParameter(2001).value = colorTemperature;
    findParameter(2003).value = tint;
}

void Quor2SDKImageCore::setRgbGains(double redGain, double blueGain)
{
    double cct = 0.0;
    double tint = 0.0;
    if (const int code = computeCctAndTint(&cct, &tint, true, redGain, blueGain); code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, "colour temperature not available");
    }
    // An out-of-range result leaves the given gains in place. It sets 2002 to 0, clamps the tint
    // to plus or minus 16, and snaps 2001 to 2000 when red gain exceeds blue, otherwise to 11000.
    if (cct == 0.0 || cct < 2000.0 || cct > 11000.0 || tint < -16.0 || tint > 16.0) {
        findParameter(2002).value = 0.0;
        findParameter(2003).value = std::clamp(tint, -16.0, 16.0);
        findParameter(2001).value = redGain > blueGain ? 2000.0 : 11000.0;
        return;
    }
    // Values are rounded through float first. Example: 5634.7 K becomes 5630, and tint 3.27
    // becomes 3.3 (a multiple of float 0.1). setCctAndTint then recomputes the gains from the
    // rounded pair.
    const double roundedCct = std::round(static_cast<double>(static_cast<float>(cct)) / 10.0) * 10.0;
    const double step = static_cast<double>(0.1F);
    const double roundedTint = std::round(static_cast<double>(static_cast<float>(tint)) / step) * step;
    findParameter(2003).value = roundedTint;
    setCctAndTint(roundedCct, roundedTint);
}

void Quor2SDKImageCore::setExposureIndex(double exposureIndex)
{
    colorLuts().setExposureIndex(exposureIndex);
    refreshGainOffset();
}

void Quor2SDKImageCore::handleParamChanged(PipelineParameter& parameter, double /*oldValue*/)
{
    const auto id = static_cast<unsigned>(parameter.id);
    const double value = parameter.value;
    switch (id) {
    // Node 5 is marked because its LUT function is the Telu3 curve, which depends on the exposure
    // index.
    case 1001:
        colorLuts().setExposureIndex(value);
        refreshGainOffset();
        markNodeChanged(5);
        return;
    case 2001:
    case 2003:
        // Only the mode is recorded here; the gains or the temperature are recomputed later by
        // updateWhiteBalance.
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        markNodeChanged(2);
        markNodeChanged(3);
        return;
    case 2004:
    case 2005:
        m_whiteBalanceMode = WhiteBalanceModeGainsNewer;
        markNodeChanged(2);
        markNodeChanged(3);
        return;
    case 3040:
        colorLuts().setSaturation(value);
        markNodeChanged(9);
        return;
    case 4001:
        // The tone map takes both values at once, so the partner value is read from the parameter
        // table.
        colorLuts().setToneMapParameters(value, findParameter(4002).value);
        // Both tone-map cases break rather than return, so they also reach the node 10 mark and
        // refreshGainOffset below.
        break;
    case 4002:
        colorLuts().setToneMapParameters(findParameter(4001).value, value);
        break;
    case 7002:
        m_auraCalculator->setSharpening(value);
        markNodeChanged(kScalerNode);
        return;
    case 7003:
        m_auraCalculator->setDetail(value);
        markNodeChanged(kScalerNode);
        return;
    case 7004:
        // The scale factors and the phase number are truncated to unsigned integers.
        m_auraCalculator->setInputScaleFactor(static_cast<uint32_t>(value));
        markNodeChanged(kScalerNode);
        return;
    case 7005:
        m_auraCalculator->setOutputScaleFactor(static_cast<uint32_t>(value));
        markNodeChanged(kScalerNode);
        return;
    case 7011:
        m_auraCalculator->setMaxPhaseNumber(static_cast<uint32_t>(value));
        markNodeChanged(kScalerNode);
        return;
    default:
        // The three CDL id ranges update the CDL curves and mark node 8.
        if ((id >= 3001 && id <= 3003) || (id >= 3011 && id <= 3013) || (id >= 3021 && id <= 3023)) {
            colorLuts().setCdlParameter(id, value);
            markNodeChanged(8);
            return;
        }
        // Any other id is passed on as a video parameter, and then node 10 and the normalising
        // gain and offset are refreshed.
        colorLuts().setVideoParameter(id, value);
        break;
    }
    markNodeChanged(10);
    refreshGainOffset();
}

} // namespace camera_image_core
