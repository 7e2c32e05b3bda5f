/*
 * Implements the camera pipeline core: it stores parameters, modes and nodes in vectors searched
 * by id, and translates client calls into changes and read-outs. Public entry points run inside
 * runInlineGuard or executeGuarded, which turn a thrown CicSignal into a returned status code. A
 * setter validates its input, stores the value, and calls a change handler only when the value
 * really changes. White balance parameters are refreshed through updateWhiteBalance before they
 * are read. Calibration loading, ND filter selection and the unit calibration calls all go through
 * m_calibration, then refresh the configuration count and notify the change hooks.
 */
#include "quor/cicCameraImageCore.h"

#include "calibration/cicCameraCalibration.h"
#include "calibration/cicWhiteBalanceMath.h"
#include "error/cicExceptions.h"
#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc/cicQLut.h"
#include "lutFunc/cicQLutLogTable.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "quor/cicCoreArgumentChecks.h"
#include "quor/cicInlineGuard.h"
#include "text/cicClassicCNumbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace camera_image_core {

namespace {

constexpr unsigned kColorTemperatureId = 2001;
constexpr unsigned kTintId = 2003;
constexpr unsigned kRedGainId = 2004;
constexpr unsigned kBlueGainId = 2005;
constexpr unsigned kWhiteBalanceNodeId = 2;
// Upper bound on LUT sizes, passed to checkLutSize and used as printLut's clamp.
constexpr int kMaxLutSize = 65536;
// Camera types up to this value count as early in getMaximumSignalValue.
constexpr int kLastEarlyCameraType = 9;

// These four ids are derived values: getParam and getParameters call updateWhiteBalance before
// reading them.
bool isWhiteBalanceParameter(unsigned id)
{
    return id == kColorTemperatureId || id == kTintId || id == kRedGainId || id == kBlueGainId;
}

const QLutLogTable& qlutLogTable()
{
    // A function-local static, so it is built once on first use; the encode and decode cases 205
    // and 206 share it.
    static const QLutLogTable table(18, 230.0);
    return table;
}

} // namespace

CameraImageCore::CameraImageCore(int cameraType, int pipelineType)
    : m_cameraType(cameraType)
    , m_pipelineType(pipelineType)
    , m_calibration(cameraType)
{
    // m_calibration is initialised in the member list, so it is ready here; the count is narrowed
    // to 16 bits.
    m_configurationCount = static_cast<uint16_t>(m_calibration.getNumberOfConfigurations());
}

CameraImageCore::~CameraImageCore() = default;

// Must be called from inside a catch handler: the bare throw rethrows the active exception, and
// with none active it ends the program through std::terminate. Only running out of memory is
// recorded; any other exception just leaves the core uninitialised.
void CameraImageCore::failConstruction() noexcept
{
    m_initialized = false;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        m_lackedMemoryToConstruct = true;
    } catch (...) {
    }
}

int CameraImageCore::unimplementedOperation()
{
    return ErrorCodeNotImplemented;
}

// ---- parameters ----

PipelineParameter& CameraImageCore::findParameter(unsigned id) const
{
    // Linear search in which the first parameter with the id wins; an unknown id throws, and the
    // surrounding guard turns that into a status code.
    for (const auto& parameter : m_parameters) {
        if (static_cast<unsigned>(parameter->id) == id) {
            return *parameter;
        }
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter " + std::to_string(id));
}

bool CameraImageCore::hasParameter(int id) const
{
    try {
        findParameter(static_cast<unsigned>(id));
        return true;
    } catch (...) {
        return false;
    }
}

// Checks run in a fixed order: read-only first, then range, then equality. A refused value is
// never stored and no handler runs.
int CameraImageCore::setParam(unsigned id, double value)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        PipelineParameter& parameter = findParameter(id);
        if (parameter.readOnly) {
            logError(CIC_LOCATION, "parameter with id %d (%s) is read only", static_cast<int>(id), parameter.name);
            return ErrorCodeIllegalCall;
        }
        // Written negated so that NaN is refused too. The bounds are inclusive: with min 0 and max
        // 10, 10 is accepted and 10.5 gives an illegal value.
        if (!(value >= parameter.min && value <= parameter.max)) {
            logError(CIC_LOCATION, "parameter value %f for id %d (%s) out of range [%f, %f]", value,
                     static_cast<int>(id), parameter.name, parameter.min, parameter.max);
            return ErrorCodeIllegalValue;
        }
        // An unchanged value returns early, so handleParamChanged sees only real changes, together
        // with the old value.
        if (value == parameter.value) {
            return ErrorCodeSuccess;
        }
        const double oldValue = parameter.value;
        parameter.value = value;
        handleParamChanged(parameter, oldValue);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getParam(unsigned id, double& value)
{
    return runInlineGuard(InlineCatch::SignalsOnly, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        // Refreshes the derived white balance value before it is read.
        if (isWhiteBalanceParameter(id)) {
            updateWhiteBalance();
        }
        value = findParameter(id).value;
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::resetParam(int id)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        PipelineParameter& parameter = findParameter(static_cast<unsigned>(id));
        if (parameter.readOnly) {
            logError(CIC_LOCATION, "parameter is read only");
            return ErrorCodeIllegalCall;
        }
        // Unlike setParam's exact comparison, a difference of at most DBL_EPSILON counts as
        // already at default, and then no handler runs. The default value is not range-checked.
        if (std::fabs(parameter.defaultValue - parameter.value) <= DBL_EPSILON) {
            return ErrorCodeSuccess;
        }
        const double oldValue = parameter.value;
        parameter.value = parameter.defaultValue;
        handleParamChanged(parameter, oldValue);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::setParamClamped(int id, double value)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        PipelineParameter& parameter = findParameter(static_cast<unsigned>(id));
        if (parameter.readOnly) {
            return ErrorCodeIllegalCall;
        }
        // NaN has no place in the range to clamp to: refused, nothing stored.
        if (std::isnan(value)) {
            logError(CIC_LOCATION, "parameter value %f for id %d (%s) out of range [%f, %f]", value, id, parameter.name,
                     parameter.min, parameter.max);
            return ErrorCodeIllegalValue;
        }
        // A clamped value is still stored, but the call reports an illegal value. With min 0 and
        // max 10, 12 stores 10 and returns that code; the handler runs only if the old value was
        // not already 10.
        int result = ErrorCodeSuccess;
        if (value < parameter.min) {
            value = parameter.min;
            result = ErrorCodeIllegalValue;
        }
        if (value > parameter.max) {
            value = parameter.max;
            result = ErrorCodeIllegalValue;
        }
        if (value != parameter.value) {
            const double oldValue = parameter.value;
            parameter.value = value;
            handleParamChanged(parameter, oldValue);
        }
        return result;
    });
}

int CameraImageCore::getParamRange(int id, double& min, double& max) const
{
    return runInlineGuard(InlineCatch::SignalsOnly, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        const PipelineParameter& parameter = findParameter(static_cast<unsigned>(id));
        min = parameter.min;
        max = parameter.max;
        return ErrorCodeSuccess;
    });
}

const std::vector<std::shared_ptr<PipelineParameter>>& CameraImageCore::getParameters()
{
    // The refresh runs only when the list holds a white balance parameter. A refresh failure is
    // swallowed by executeGuarded, and the list is returned either way.
    const bool hasWhiteBalance = std::any_of(m_parameters.begin(), m_parameters.end(), [](const auto& parameter) {
        return isWhiteBalanceParameter(static_cast<unsigned>(parameter->id));
    });
    if (hasWhiteBalance) {
        executeGuarded([this] { updateWhiteBalance(); });
    }
    return m_parameters;
}

int CameraImageCore::countLookFileParameters(bool processing) const
{
    return static_cast<int>(
        std::count_if(m_parameters.begin(), m_parameters.end(),
                      [processing](const auto& parameter) { return parameter->matchesLookFileGroup(processing); }));
}

int CameraImageCore::countParametersInGroup(bool anyGroup, int group) const
{
    return static_cast<int>(std::count_if(m_parameters.begin(), m_parameters.end(), [=](const auto& parameter) {
        return parameter->matchesGroup(anyGroup, group);
    }));
}

// ---- nodes ----

PipelineNodeBase* CameraImageCore::getNode(unsigned nodeId, int category) const
{
    // A node must match both the id and the category; otherwise the search throws, just as
    // findParameter does.
    for (const auto& node : m_nodes) {
        if (static_cast<unsigned>(node->id) == nodeId && node->matchesCategory(category)) {
            return node.get();
        }
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node " + std::to_string(nodeId));
}

int CameraImageCore::getNodeChangeCount(unsigned nodeId)
{
    for (const auto& node : m_nodes) {
        if (static_cast<unsigned>(node->id) == nodeId) {
            return node->changeCount;
        }
    }
    // -1 marks an unknown node id.
    return -1;
}

void CameraImageCore::markNodeChanged(unsigned nodeId)
{
    // Every node with the id is counted up, not just the first.
    for (const auto& node : m_nodes) {
        if (static_cast<unsigned>(node->id) == nodeId) {
            node->incrementChangeCount();
        }
    }
}

void CameraImageCore::setNodeBypass(unsigned nodeId, bool bypass)
{
    for (const auto& node : m_nodes) {
        if (static_cast<unsigned>(node->id) == nodeId) {
            // Counts as a change unless bypass is requested for a node that is already bypassed.
            // Clearing bypass always counts, even on a node that was not bypassed. An unknown id
            // is ignored without error.
            if (!(bypass && node->bypass != 0)) {
                node->incrementChangeCount();
            }
            node->bypass = bypass ? 1 : 0;
            return;
        }
    }
}

void CameraImageCore::handleUnitCalibrationChanged() {}

// Walks from startId through parentId links up to stopId, collecting nodes with category below
// 0x100 in order from the start node. The stop node is returned and is included if its category
// qualifies. A link to an unknown id throws through getNode.
PipelineNodeBase* CameraImageCore::collectNodeChain(std::vector<PipelineNodeBase*>& out, int stopId, int startId) const
{
    PipelineNodeBase* node = getNode(static_cast<unsigned>(startId), NodeCategoryAny);
    for (;;) {
        if (node->category < 0x100) {
            out.push_back(node);
        }
        if (node->id == stopId) {
            return node;
        }
        node = getNode(static_cast<unsigned>(node->parentId), NodeCategoryAny);
    }
}

// ---- modes ----

int CameraImageCore::getMode(int id, uint8_t& value) const
{
    // The last mode with the id wins; an unknown id leaves value untouched and still reports
    // success.
    for (const auto& mode : m_modes) {
        if (mode->id == id) {
            value = mode->value;
        }
    }
    return ErrorCodeSuccess;
}

PipelineMode& CameraImageCore::findMode(unsigned id) const
{
    for (const auto& mode : m_modes) {
        if (static_cast<unsigned>(mode->id) == id) {
            return *mode;
        }
    }
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown mode " + std::to_string(id));
}

int CameraImageCore::setMode(int id, uint8_t value)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        PipelineMode& mode = findMode(static_cast<unsigned>(id));
        // As with parameters, handleModeChanged runs only on a real change.
        if (mode.value != value) {
            mode.value = value;
            handleModeChanged(mode);
        }
        return ErrorCodeSuccess;
    });
}

// ---- LUT read-outs ----

int CameraImageCore::getLut(unsigned nodeId, int size, double* out) const
{
    return executeGuarded([&] {
        checkLutSize(size, kMaxLutSize);
        // The result is discarded; the call is there for its throw when no LUT node has this id.
        getNode(nodeId, NodeCategoryLut);
        sampleLutToDouble(requireFunction(getLutFunc(nodeId, false), nodeId), size, out);
    });
}

int CameraImageCore::getLut(unsigned nodeId, int size, uint16_t* out, int scale, bool flag) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        checkLutSize(size, kMaxLutSize);
        checkScale(scale);
        // The flag is passed on to getLutFunc to choose the function.
        getNode(nodeId, NodeCategoryLut);
        sampleLutToUInt16(nodeId, requireFunction(getLutFunc(nodeId, flag), nodeId), size, out, scale);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getRgbLut(unsigned nodeId, int size, double* out, LutOrder order)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        checkLutSize(size, kMaxLutSize);
        getNode(nodeId, NodeCategoryRgbLut);
        requireFunction(getRgbLutFunc(nodeId, 0), nodeId)->sample(size, out, order);
        return ErrorCodeSuccess;
    });
}

// The flag is not used; the function is always looked up with 0.
int CameraImageCore::getRgbLut(unsigned nodeId, int size, uint16_t* out, LutOrder order, int scale, bool /*flag*/)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        checkLutSize(size, kMaxLutSize);
        checkScale(scale);
        getNode(nodeId, NodeCategoryRgbLut);
        requireFunction(getRgbLutFunc(nodeId, 0), nodeId)->sampleToInt16(size, out, order, scale);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getLutFloat(unsigned /*nodeId*/, unsigned /*size*/, float* /*out*/, float& /*min*/,
                                 float& /*max*/) const
{
    return ErrorCodeNotImplemented;
}

// nodeId is unused here; the call simply delegates to the function's integer sampling.
void CameraImageCore::sampleLutToUInt16(unsigned /*nodeId*/, LutFunc* function, int size, uint16_t* out,
                                        int scale) const
{
    function->sampleToInt16(size, out, scale);
}

void CameraImageCore::sampleLutToDouble(LutFunc* function, int size, double* out) const
{
    function->sample(size, out);
}

int CameraImageCore::get3dLut(unsigned nodeId, int meshPoints, double* out, LutOrder order) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        // Unlike the 1D and RGB read-outs, no node lookup precedes the sampling; only the mesh
        // size is checked.
        check3dMesh(meshPoints);
        requireFunction(get3dLutFunc(nodeId), nodeId)->sample(meshPoints, out, order);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::get3dLut(unsigned nodeId, int meshPoints, uint16_t* out, LutOrder order, int scale) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        check3dMesh(meshPoints);
        checkScale(scale);
        requireFunction(get3dLutFunc(nodeId), nodeId)->sampleToUint16(meshPoints, out, order, scale, false);
        return ErrorCodeSuccess;
    });
}

// ---- matrices and gains ----

int CameraImageCore::getMatrix(unsigned nodeId, double (&matrix)[9])
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        do_getMatrix(nodeId, matrix);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getMatrix(unsigned nodeId, Int32Mat3x3& matrix, int scale, bool /*flag*/)
{
    // A failure from the double version is returned unchanged, and the caller's matrix is left
    // untouched.
    double values[9] = {};
    const int result = getMatrix(nodeId, values);
    if (result != ErrorCodeSuccess) {
        return result;
    }
    for (size_t i = 0; i < matrix.size(); ++i) {
        // Rounds half away from zero: value 0.5 at scale 1024 gives 512, and -0.25 at scale 10
        // gives -3.
        matrix[i] = roundHalfAwayToInt32(values[i] * scale);
    }
    return ErrorCodeSuccess;
}

int CameraImageCore::getRgbGainOffset(unsigned nodeId, double* gainOffset)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        do_getRgbGainOffset(nodeId, gainOffset);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getRgbGainOffset(unsigned nodeId, int* gainOffset, int gainScale, int offsetScale, bool noStore)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        double values[6] = {};
        do_getRgbGainOffset(nodeId, values);
        // The layout is three gains followed by three offsets, each scaled on its own. Gain 1.25
        // at gainScale 256 gives 320.
        for (int i = 0; i < 3; ++i) {
            gainOffset[i] = roundHalfAwayToInt32(values[i] * gainScale);
            gainOffset[i + 3] = roundHalfAwayToInt32(values[i + 3] * offsetScale);
        }
        // Unless noStore is set, the scales are recorded on the node, and the node must be a
        // gain/offset node for the reference dynamic_cast to succeed. The output array is already
        // filled before this lookup.
        if (!noStore) {
            auto& node = dynamic_cast<PipelineNodeGainOffset&>(*getNode(nodeId, NodeCategoryRgbGainOffset));
            node.gainScale = gainScale;
            node.offsetScale = offsetScale;
        }
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::getMatrixIntOffset(unsigned nodeId, Int32Vec3& offset)
{
    return executeGuarded([&] {
        if (nodeId < 6003 || nodeId > 6006) {
            throw CicSignal(ErrorCodeUnsupportedSizeOrType, CIC_LOCATION,
                            "Not implemented offset type for RGB YCbCr color transformation.");
        }
        // Ids 6003 to 6006 map to slots 0 to 3; for example, 6005 reads slot 2.
        offset = m_ycbcrOffsets[nodeId - 6003];
    });
}

void CameraImageCore::getCalibrationMatrix(double* matrix, double colorTemperature) const
{
    const SystemCalibrationRecord& record = m_calibration.getSystemCalibration();
    // Only rows present in all three sources are used, since the record count and the two tables
    // may disagree.
    const size_t rows =
        std::min({static_cast<size_t>(record.records), record.whiteBalanceTable.size(), record.colorMatrices.size()});
    if (rows == 0) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "System calibration data missing!");
    }
    const auto copyRow = [&](size_t row) {
        const std::vector<double>& source = record.colorMatrices[row];
        for (size_t i = 0; i < 9; ++i) {
            // Entries missing from a short row read as 0.
            matrix[i] = i < source.size() ? source[i] : 0.0;
        }
    };
    const auto cct = [&](size_t row) { return static_cast<double>(record.whiteBalanceTable[row].cct); };
    // Temperatures outside the table are clamped to the first or last row, with no extrapolation.
    if (colorTemperature < cct(0)) {
        copyRow(0);
        return;
    }
    if (colorTemperature >= cct(rows - 1)) {
        copyRow(rows - 1);
        return;
    }
    size_t i = 0;
    // Assumes the table's cct values ascend from row to row. The search finds the row pair that
    // brackets the temperature.
    while (!(cct(i) <= colorTemperature && colorTemperature < cct(i + 1))) {
        ++i;
    }
    // Interpolates linearly in reciprocal temperature. With rows at 3000 and 6000, 4000 gives w =
    // (1/4000 - 1/3000) / (1/6000 - 1/3000) = 0.5.
    const double w = (1.0 / colorTemperature - 1.0 / cct(i)) / (1.0 / cct(i + 1) - 1.0 / cct(i));
    const std::vector<double>& lower = record.colorMatrices[i];
    const std::vector<double>& upper = record.colorMatrices[i + 1];
    for (size_t k = 0; k < 9; ++k) {
        const double a = k < lower.size() ? lower[k] : 0.0;
        const double b = k < upper.size() ? upper[k] : 0.0;
        matrix[k] = (1.0 - w) * a + w * b;
    }
}

// ---- signal limits ----

int CameraImageCore::getMaximumSignalValue(int nodeId, unsigned value, unsigned& out) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        const bool early = m_cameraType <= kLastEarlyCameraType;
        switch (nodeId) {
        case 2:
        case 21:
            out = value;
            return ErrorCodeSuccess;
        case 3:
            if (!early) {
                return ErrorCodeUnsupportedSizeOrType;
            }
            out = 65535;
            return ErrorCodeSuccess;
        case 22:
            if (early) {
                out = 65535;
            } else if (m_cameraType == 10) {
                // For type 10, values above 261246 become 262143 and others pass through; type 11
                // works the same way with 64734 and 65535.
                out = value > 261246 ? 262143 : value;
            } else if (m_cameraType == 11) {
                out = value > 64734 ? 65535 : value;
            } else {
                return ErrorCodeUnsupportedSizeOrType;
            }
            return ErrorCodeSuccess;
        case 200:
            out = static_cast<unsigned>(qlutEncode(value));
            return ErrorCodeSuccess;
        case 201:
        case 202:
            out = static_cast<unsigned>(qlutDecode(value));
            return ErrorCodeSuccess;
        case 205:
            out = static_cast<unsigned>(qlutLogTable().encode(value));
            return ErrorCodeSuccess;
        case 206:
            out = static_cast<unsigned>(qlutLogTable().decode(value));
            return ErrorCodeSuccess;
        case 210:
            // Non-early types cap values of at most 4095 at 4083 and larger values at 5116: 4090
            // gives 4083, 5000 stays 5000, and 6000 gives 5116. Case 211 applies the same shape
            // with its own limits.
            out = early ? 4095 : (value > 4095 ? std::min(value, 5116u) : std::min(value, 4083u));
            return ErrorCodeSuccess;
        case 211:
            out = early ? 4095 : (value > 4096 ? std::min(value, 5118u) : std::min(value, 4087u));
            return ErrorCodeSuccess;
        default:
            return ErrorCodeUnsupportedSizeOrType;
        }
    });
}

// ---- calibration ----

int CameraImageCore::getUcalRecordFromBlob(const uint8_t* data, size_t size, CameraUnitCalibrationRecord& record) const
{
    int result = ErrorCodeSuccess;
    const int failure =
        executeGuarded([&] { result = CameraCalibration::parseUnitCalibrationJson(record, data, size); });
    // An exception caught by the guard takes precedence; otherwise the parser's own result is
    // returned.
    return failure != ErrorCodeSuccess ? failure : result;
}

int CameraImageCore::setUcalRecord(const CameraUnitCalibrationRecord& record)
{
    return executeGuarded([&] {
        // The order matters: the new record is stored first, then the configuration count is
        // refreshed, then the active configuration is announced, and the unit-calibration hook
        // runs last.
        m_calibration.setUnitCalibration(record);
        m_configurationCount = static_cast<uint16_t>(m_calibration.getNumberOfConfigurations());
        handleConfigurationChanged(static_cast<unsigned>(m_calibration.getActiveConfiguration()));
        handleUnitCalibrationChanged();
    });
}

int CameraImageCore::getUcalExport(uint8_t* buffer, size_t& size) const
{
    return executeGuarded([&] { m_calibration.exportUnitCalibration(buffer, size); });
}

int CameraImageCore::setSlotInFilterUcal(const uint8_t* data, size_t size)
{
    return executeGuarded([&] {
        // White balance is marked changed and its mode set before the blob is installed.
        markNodeChanged(kWhiteBalanceNodeId);
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        m_calibration.setFilterCalibrationBlob(data, size);
    });
}

int CameraImageCore::resetSlotInFilterUcal()
{
    return executeGuarded([&] {
        markNodeChanged(kWhiteBalanceNodeId);
        m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
        m_calibration.resetFilterCalibrationBlob();
    });
}

int CameraImageCore::setNDFilter(unsigned configuration)
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        const int result = m_calibration.selectConfiguration(static_cast<int>(configuration));
        // Selecting the configuration that is already active counts as success, and no change
        // handler runs.
        if (result == ErrorCodeNothingToDo) {
            return ErrorCodeSuccess;
        }
        if (result != ErrorCodeSuccess) {
            return result;
        }
        handleConfigurationChanged(configuration);
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::loadSystemCalibration(int cameraType, bool withTbcc)
{
    const int result = m_calibration.loadSystemCalibration(static_cast<unsigned>(cameraType), withTbcc);
    // Configuration 0 is selected and the count refreshed even when loading failed; setNDFilter's
    // own result is not checked, and the load result is what gets returned.
    setNDFilter(0);
    m_configurationCount = static_cast<uint16_t>(m_calibration.getNumberOfConfigurations());
    return result;
}

void CameraImageCore::loadRequiredSystemCalibration(int cameraType, bool withTbcc)
{
    const int result = loadSystemCalibration(cameraType, withTbcc);
    if (result != ErrorCodeSuccess) {
        throw CicSignal(result, CIC_LOCATION, "The embedded system calibration could not be read!");
    }
}

int CameraImageCore::computeWhiteBalanceGains(double* redGain, double* blueGain, double colorTemperature,
                                              double tint) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        // slope is filled by the interpolation and then consumed by the tint step; a tint of 0
        // leaves the interpolated gains as they are.
        double slope = 1.0;
        interpolateWhiteBalanceGains(*redGain, *blueGain, slope, m_calibration.getWhiteBalanceTable(),
                                     colorTemperature);
        if (tint != 0.0) {
            applyTintToGains(*redGain, *blueGain, tint, slope);
        }
        return ErrorCodeSuccess;
    });
}

int CameraImageCore::computeCctAndTint(double* colorTemperature, double* tint, bool toInteger, double redGain,
                                       double blueGain) const
{
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        gainsToCctAndTint(*colorTemperature, *tint, m_calibration.getWhiteBalanceTable(), toInteger, redGain, blueGain);
        return ErrorCodeSuccess;
    });
}

// ---- debugging aids ----

int CameraImageCore::printLut(unsigned nodeId, int size, int scale) const
{
    // The clamp bounds the allocation; getLut still validates the requested size and fails before
    // anything is printed.
    std::vector<uint16_t> lut(static_cast<size_t>(std::clamp(size, 0, kMaxLutSize)));
    const int result = getLut(nodeId, size, lut.data(), scale, false);
    if (result != ErrorCodeSuccess) {
        logError(CIC_LOCATION, "getLut returned error %d", result);
        return result;
    }
    for (size_t i = 0; i < lut.size(); ++i) {
        // Prints the index in 5 columns and the value in 6.
        std::printf("%5zu%6u\n", i, static_cast<unsigned>(lut[i]));
    }
    return ErrorCodeSuccess;
}

int CameraImageCore::printMatrix(unsigned nodeId)
{
    double matrix[9] = {};
    const int result = getMatrix(nodeId, matrix);
    if (result != ErrorCodeSuccess) {
        logError(CIC_LOCATION, "getMatrix returned error %d", result);
        return result;
    }
    const ClassicCNumbers classic;
    for (int row = 0; row < 3; ++row) {
        // Printed row-major, three entries per line.
        std::printf("%10.6g%10.6g%10.6g\n", matrix[3 * row], matrix[3 * row + 1], matrix[3 * row + 2]);
    }
    return ErrorCodeSuccess;
}

} // namespace camera_image_core
