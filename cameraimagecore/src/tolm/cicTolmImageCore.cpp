/*
 * Builds the second-generation camera core and its fixed tables. The constructor runs construct
 * inside a catch-all, so a failing step only logs and calls failConstruction. construct itself
 * stops early when the base reports the core uninitialized. That leaves the Telu4 LUT and
 * burst-denoiser members null, and their getters report this as ErrorCodeDataMissing. The create
 * methods append this core's node, parameter, mode and auxiliary tables to the base's containers.
 */
#include "tolm/cicTolmImageCore.h"

#include "error/cicErrorCode.h"
#include "error/cicExceptions.h"
#include "tolm/cicTolmFaceDetectCube.h"
#include "tolm/cicTolmNodeTable.h"
#include "tolm/cicTolmParameterTable.h"

namespace camera_image_core {

namespace {

constexpr int kCameraPipelineType = 1;
constexpr unsigned kPresetStrength = 2;

// The branch mode records (their value is the branch's false-colour flag), TFT first.
constexpr std::array<uint32_t, 5> kModeIds = {MonitorBranchTft | 21, MonitorBranchEvfA | 21, MonitorBranchEvfB | 21,
                                              MonitorBranchMonA | 21, MonitorBranchMonB | 21};

bool isSupportedCameraType(unsigned cameraTypeId)
{
    // Only types 10 and 11 pass; the check serves only the error log.
    return cameraTypeId == 10 || cameraTypeId == 11;
}

} // namespace

TolmImageCore::TolmImageCore(unsigned cameraTypeId, SensorID sensor, int sarnDataset)
    : Quor3CameraImageCore(static_cast<int>(cameraTypeId), kCameraPipelineType, telu4Params)
{
    if (!isSupportedCameraType(cameraTypeId)) {
        logError(CIC_LOCATION, "initialization of TolmImageCore failed due to invalid cameraTypeId (%d)",
                 static_cast<int>(cameraTypeId));
    }
    // Any exception from construct is caught and logged, so the constructor does not propagate it.
    try {
        construct(cameraTypeId, sensor, sarnDataset);
    } catch (...) {
        logError(CIC_LOCATION, "initialization of TolmImageCore failed");
        failConstruction();
    }
}

TolmImageCore::~TolmImageCore() = default;

void TolmImageCore::construct(unsigned cameraTypeId, SensorID sensor, int sarnDataset)
{
    // The mode is set before the initialization check, so it holds even on a core that failed to
    // initialize.
    m_whiteBalanceMode = WhiteBalanceModeTemperatureNewer;
    if (!isInitialized()) {
        logError(CIC_LOCATION, "initialization of TolmImageCore failed");
        return;
    }
    createNodes();
    createParameters();
    createModes();
    createAuxiliaryNodes();
    loadRequiredSystemCalibration(static_cast<int>(cameraTypeId), true);
    setNDFilter(0);
    getTelu4()->setCameraType(static_cast<int>(cameraTypeId));
    m_sensorId = sensor;

    // All four main-scaler sets share the one default filterbank database, and they must exist
    // before updateScalerCalculators runs.
    const FilterbankDatabase* banks = &m_datasetHandler.loadDefaultFilterbanksDataset();
    m_afaHorizontalLuma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(1, ColorSpaceChannelLuma, banks);
    m_afaHorizontalChroma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(1, ColorSpaceChannelChroma, banks);
    m_afaVerticalLuma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(1, ColorSpaceChannelLuma, banks);
    m_afaVerticalChroma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(1, ColorSpaceChannelChroma, banks);
    createPreviewScalerCalculators();
    updateScalerCalculators();

    // Both denoisers receive the address of this one dataset record.
    const SarnDatasetRecord& sarn = m_datasetHandler.loadDefaultSarnDataset(sarnDataset);
    m_sarn1 = std::make_unique<Sarn1>(&sarn);
    m_sarn2 = std::make_unique<Sarn2>(kPresetStrength, &sarn);
    m_datasetHandler.loadDefaultNoise4dLutDataset();
    m_telu4HwLut = std::make_unique<Telu4HwLut>(telu4HwLutConfig, getTelu4());
    createMonitorPaths();
    // On the first construction this call builds the shared face-detect cube, so an allocation
    // failure there is caught by the constructor.
    m_faceDetectLookup.setTable(kFaceDetectCubeMesh, getFaceDetectCube(), LutOrderInterleaved, kFaceDetectCubeScale);
}

void TolmImageCore::splitId(unsigned& id, unsigned& branch)
{
    branch = id & kTolmBranchMask;
    id &= kTolmCodeMask;
}

bool TolmImageCore::createNodes()
{
    appendTolmNodes(m_nodes);
    return true;
}

bool TolmImageCore::createAuxiliaryNodes()
{
    // The second-predecessor link of the main 3D LUT.
    m_auxiliaryNodes.push_back(
        std::make_unique<PipelineNodeBasic>(10, 34, NodeCategory3dLut, "undefined", "undefined"));
    return true;
}

bool TolmImageCore::createParameters()
{
    appendTolmParameters(m_parameters);
    return true;
}

bool TolmImageCore::createModes()
{
    // The loop creates one mode per branch, TFT first, each starting at value 0, which means false
    // colour is off.
    for (const uint32_t id : kModeIds) {
        m_modes.push_back(std::make_unique<PipelineMode>(static_cast<int>(id), 0));
    }
    return true;
}

Telu4HwLut& TolmImageCore::getTelu4HwLut() const
{
    // The member is null when construction stopped before building it, for example on an
    // uninitialized core.
    if (!m_telu4HwLut) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The Telu4 hardware LUT was not built");
    }
    return *m_telu4HwLut;
}

Sarn1& TolmImageCore::getSarn1() const
{
    if (!m_sarn1) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "The burst denoiser settings were not built");
    }
    return *m_sarn1;
}

} // namespace camera_image_core
