#pragma once

#include "calibration/cicCameraCalibrationDatabase.h"
#include "lutFunc/cicLutOrder.h"
#include "quor/cicFixedPointTypes.h"
#include "quor/cicPipelineNode.h"
#include "quor/cicPipelineParameter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace camera_image_core {

class LutFunc;
class LutFuncRgb;
class LutFunc3D;

// Which white-balance parameters are current.
enum WhiteBalanceMode : int32_t {
    WhiteBalanceModeGainsNewer = 1,       // the red and blue gains are newer than temperature and tint
    WhiteBalanceModeTemperatureNewer = 2, // colour temperature and tint are newer than the gains
    WhiteBalanceModeInAgreement = 3,
};

// The abstract base of every image core: the parameter, node and mode registries, change
// counting, the white-balance bookkeeping, the calibration database, and the LUT, matrix,
// signal-limit and calibration read-outs built on the per-node functions of the concrete cores.
//
// Callers change parameters by id; the core reacts in handleParamChanged by recomputing what
// depends on the parameter and incrementing the change counters of the affected nodes; callers
// poll the counters of the nodes they consume and fetch a node's table again when it moved.
//
// Public methods return an ErrorCode and never let an exception escape. findParameter, getNode,
// findMode and collectNodeChain throw CicSignal and are meant for guarded code. The order of the
// virtual operations is shared with the camera-internal core and must not change.
class CameraImageCore {
public:
    CameraImageCore(int cameraType, int pipelineType);
    virtual ~CameraImageCore();
    CameraImageCore(const CameraImageCore&) = delete;
    CameraImageCore& operator=(const CameraImageCore&) = delete;

    virtual int unimplementedOperation();
    // The counter of the first node with the id; -1 when there is none.
    virtual int getNodeChangeCount(unsigned nodeId);
    virtual int setParam(unsigned id, double value);
    // size entries of the node's 1D function; 256 <= size <= 65536.
    virtual int getLut(unsigned nodeId, int size, double* out) const;
    // As 16-bit values of full scale scale (at most 65535).
    virtual int getLut(unsigned nodeId, int size, uint16_t* out, int scale, bool flag) const;
    virtual int getRgbLut(unsigned nodeId, int size, double* out, LutOrder order);
    virtual int getRgbLut(unsigned nodeId, int size, uint16_t* out, LutOrder order, int scale, bool flag);
    virtual int getLutFloat(unsigned nodeId, unsigned size, float* out, float& min, float& max) const;
    // The integer offsets of the RGB-YCbCr conversions, node ids 6003 to 6006.
    virtual int getMatrixIntOffset(unsigned nodeId, Int32Vec3& offset);
    virtual int getMatrix(unsigned nodeId, double (&matrix)[9]);
    // The matrix times scale, rounded to the nearest int32 with halves away from zero.
    virtual int getMatrix(unsigned nodeId, Int32Mat3x3& matrix, int scale, bool flag);
    // The largest signal value that leaves the node when value is the largest that enters it.
    virtual int getMaximumSignalValue(int nodeId, unsigned value, unsigned& out) const;
    // The 3x3 matrix of a matrix node, row order.
    virtual void do_getMatrix(unsigned nodeId, double* matrix) = 0;
    // The transfer function of a 1D LUT node.
    virtual LutFunc* getLutFunc(unsigned nodeId, bool flag) const = 0;
    virtual void sampleLutToUInt16(unsigned nodeId, LutFunc* function, int size, uint16_t* out, int scale) const;
    virtual void sampleLutToDouble(LutFunc* function, int size, double* out) const;
    // The three-channel function of an RGB LUT node; size is the size of the table about to be
    // sampled (0 when the caller does not need it).
    virtual LutFuncRgb* getRgbLutFunc(unsigned nodeId, int size) = 0;
    virtual LutFunc3D* get3dLutFunc(unsigned nodeId) const = 0;
    // Six doubles: red, green and blue gain, then red, green and blue offset.
    virtual void do_getRgbGainOffset(unsigned nodeId, double* gainOffset) = 0;
    // Brings the white-balance parameters in agreement according to the mode and sets it to 3.
    virtual void updateWhiteBalance() = 0;
    // Derives the gains and stores parameters 2001 to 2005.
    virtual void setCctAndTint(double colorTemperature, double tint) = 0;
    // Derives colour temperature and tint from the gains.
    virtual void setRgbGains(double redGain, double blueGain) = 0;
    virtual void setExposureIndex(double exposureIndex) = 0;
    // Reaction to a changed parameter value; the new value is already stored.
    virtual void handleParamChanged(PipelineParameter& parameter, double oldValue) = 0;
    virtual void handleModeChanged(PipelineMode& mode) = 0;
    virtual void handleConfigurationChanged(unsigned configuration) = 0;
    // Splits a composite id into node id and branch; cores without branches change neither.
    virtual void splitId(unsigned& id, unsigned& branch) = 0;
    // Adds one to the change counter of every node with the id.
    virtual void markNodeChanged(unsigned nodeId);
    // The first node with the id counts a change unless it stays bypassed, then takes the flag.
    virtual void setNodeBypass(unsigned nodeId, bool bypass);
    virtual void handleUnitCalibrationChanged();
    // Fill the registries; false when the step failed.
    virtual bool createNodes() = 0;
    virtual bool createAuxiliaryNodes() = 0;
    virtual bool createParameters() = 0;
    virtual bool createModes() = 0;

    // Parameter registry.
    PipelineParameter& findParameter(unsigned id) const;
    bool hasParameter(int id) const;
    int getParam(unsigned id, double& value);
    int resetParam(int id);
    // Stores the value clamped to the range and returns 3 when it had to be clamped; refuses NaN
    // with 3 and stores nothing.
    int setParamClamped(int id, double value);
    int getParamRange(int id, double& min, double& max) const;
    // The registry, after bringing the white-balance parameters in agreement.
    const std::vector<std::shared_ptr<PipelineParameter>>& getParameters();
    size_t getNumberOfParameters() const { return m_parameters.size(); }
    int countLookFileParameters(bool processing) const;
    int countParametersInGroup(bool anyGroup, int group) const;

    // Node registry.
    PipelineNodeBase* getNode(unsigned nodeId, int category) const;
    const std::vector<std::shared_ptr<PipelineNodeBase>>& getNodes() const { return m_nodes; }
    size_t getNumberOfNodes() const { return m_nodes.size(); }
    size_t getNumberOfAuxiliaryNodes() const { return m_auxiliaryNodes.size(); }
    // Walks from startId along the parent ids up to stopId, collecting the nodes of categories
    // below 0x100; returns the node with stopId.
    PipelineNodeBase* collectNodeChain(std::vector<PipelineNodeBase*>& out, int stopId, int startId) const;

    // Modes.
    int getMode(int id, uint8_t& value) const;
    PipelineMode& findMode(unsigned id) const;
    int setMode(int id, uint8_t value);

    bool isInitialized() const { return m_initialized; }
    // True when construction failed for want of memory: another core made later may succeed.
    bool lackedMemoryToConstruct() const { return m_lackedMemoryToConstruct; }
    void updateInitialized(bool ok) { m_initialized = m_initialized && ok; }
    int getPipelineType() const { return m_pipelineType; }
    int getNumberOfConfigurations() const { return m_calibration.getNumberOfConfigurations(); }

    // 3D LUTs on a meshPoints-cubed grid, 3 <= meshPoints <= 65, blue fastest.
    int get3dLut(unsigned nodeId, int meshPoints, double* out, LutOrder order) const;
    int get3dLut(unsigned nodeId, int meshPoints, uint16_t* out, LutOrder order, int scale) const;
    int getRgbGainOffset(unsigned nodeId, double* gainOffset);
    // Gains times gainScale and offsets times offsetScale, rounded; unless noStore the node
    // (a PipelineNodeGainOffset) records the two scales.
    int getRgbGainOffset(unsigned nodeId, int* gainOffset, int gainScale, int offsetScale, bool noStore);
    // The camera matrix of the active configuration at the colour temperature, interpolated in
    // reciprocal temperature. Throws CicSignal 6 without a system calibration.
    void getCalibrationMatrix(double* matrix, double colorTemperature) const;

    // Calibration.
    int getUcalRecordFromBlob(const uint8_t* data, size_t size, CameraUnitCalibrationRecord& record) const;
    int setUcalRecord(const CameraUnitCalibrationRecord& record);
    int getUcalExport(uint8_t* buffer, size_t& size) const;
    int setSlotInFilterUcal(const uint8_t* data, size_t size);
    int resetSlotInFilterUcal();
    int setNDFilter(unsigned configuration);
    // The database's code; a signal from the database reaches the caller, and so does a shortage of
    // memory (std::bad_alloc).
    int loadSystemCalibration(int cameraType, bool withTbcc);
    int computeWhiteBalanceGains(double* redGain, double* blueGain, double colorTemperature, double tint) const;
    int computeCctAndTint(double* colorTemperature, double* tint, bool toInteger, double redGain,
                          double blueGain) const;

    // Debugging aids: the 16-bit LUT and the matrix of a node on standard output.
    int printLut(unsigned nodeId, int size, int scale) const;
    int printMatrix(unsigned nodeId);

protected:
    // For the catch block of a constructor: marks the core not initialised and notes whether the
    // exception being handled is a shortage of memory.
    void failConstruction() noexcept;
    // loadSystemCalibration for a core that needs the embedded tables: a text that fails to read
    // is thrown as a CicSignal with the database's code.
    void loadRequiredSystemCalibration(int cameraType, bool withTbcc);

    int32_t m_cameraType;
    std::vector<std::shared_ptr<PipelineParameter>> m_parameters;
    std::vector<std::shared_ptr<PipelineNodeBase>> m_nodes;
    // Extra graph entries after the main chain; no part in getNode or change counting.
    std::vector<std::unique_ptr<PipelineNodeBasic>> m_auxiliaryNodes;
    std::vector<std::unique_ptr<PipelineMode>> m_modes;
    int32_t m_whiteBalanceMode = WhiteBalanceModeInAgreement;
    int32_t m_pipelineType;
    bool m_monochrome = false;
    int32_t m_activeConfiguration = 0;
    uint16_t m_configurationCount = 0;
    CameraCalibrationDatabase m_calibration;
    std::array<Int32Vec3, 4> m_ycbcrOffsets = {{{0, 0, 0}, {0, 4096, 4096}, {0, 4096, 4096}, {0, 0, 0}}};
    bool m_initialized = true;
    bool m_lackedMemoryToConstruct = false;
};

} // namespace camera_image_core
