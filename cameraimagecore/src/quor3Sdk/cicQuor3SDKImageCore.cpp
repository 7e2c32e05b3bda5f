/*
 * Builds the SDK variant of the third-generation core on top of Quor3CameraImageCore. The
 * constructor fills the node, parameter and auxiliary-node lists from the SDK tables, loads
 * calibration and sets the exposure index. It then creates the four adaptive AFA calculators, the
 * two linear LIFA calculators, the Sarn2 noise reducer and the pass-through scaler bank, in an
 * order where each step finds what it reads already built. An exception in that block is logged
 * and turned into failConstruction, and the core is flagged initialised only at the very end. The
 * remaining methods are base operations this core refuses by throwing CicSignal.
 */
#include "quor3Sdk/cicQuor3SDKImageCore.h"

#include "error/cicExceptions.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3Sdk/cicQuor3SDKNodeTable.h"
#include "quor3Sdk/cicQuor3SDKParameterTable.h"

namespace camera_image_core {

namespace {

// Pipeline type handed to the base constructor.
constexpr int kPipelineTypeSdk = 2;
// Camera type that selects the Pirl4 sensor id and SARN dataset 1; every other type gets Pirl3 and
// dataset 0.
constexpr int kCameraTypeSecondSensor = 10;
constexpr double kInitialExposureIndex = 800;
// Preset strength passed to the Sarn2 constructor.
constexpr unsigned kInitialSarn2PresetStrength = 2;

// The LIFA second stage starts at the defaults of its parameters.
constexpr uint32_t kLifaInitialScaleFactor = 1;
constexpr uint32_t kLifaInitialTaps = 9;
constexpr uint32_t kLifaInitialMaxPhaseNumber = 16;
constexpr double kLifaInitialSharpening = 0;
constexpr double kLifaInitialDetail = 0.5;

// Used for both directions so the horizontal and vertical calculators start identical; setLifa
// later keeps taps and phases equal across them.
void applyLifaDefaults(aura_calc::AuraCalculatorLinear& calculator)
{
    calculator.setInputScaleFactor(kLifaInitialScaleFactor);
    calculator.setOutputScaleFactor(kLifaInitialScaleFactor);
    calculator.setNumberOfTaps(kLifaInitialTaps);
    calculator.setMaxPhaseNumber(kLifaInitialMaxPhaseNumber);
    calculator.setSharpening(kLifaInitialSharpening);
    calculator.setDetail(kLifaInitialDetail);
}

} // namespace

Quor3SDKImageCore::Quor3SDKImageCore(int cameraType)
    : Quor3CameraImageCore(cameraType, kPipelineTypeSdk, telu4Params)
{
    // When the base constructor has already failed, nothing here is built and the core stays
    // uninitialised.
    if (!isInitialized()) {
        return;
    }
    // Any exception from the steps below, including CicSignal, ends in failConstruction instead of
    // leaving the constructor.
    try {
        createNodes();
        // Parameters must exist before rebuildUnitScalerFilter, which reads two of them through
        // findParameter.
        createParameters();
        createAuxiliaryNodes();
        // A camera type without embedded tables leaves the calibration empty; the core still works.
        loadRequiredSystemCalibration(cameraType, true);
        m_telu4->setCameraType(cameraType);
        setNDFilter(0);
        // Directly, not as a parameter change: no node counter moves during construction.
        setExposureIndex(kInitialExposureIndex);
        const bool secondSensor = cameraType == kCameraTypeSecondSensor;
        // Camera type 10 gives Pirl4, any other type Pirl3.
        m_sensorId = secondSensor ? SensorIdPirl4 : SensorIdPirl3;

        // All four adaptive sets are given the address of this one filterbank database; luma and
        // chroma sets differ only in their channel.
        const FilterbankDatabase& filterbanks = m_datasetHandler.loadDefaultFilterbanksDataset();
        m_afaHorizontalLuma =
            std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelLuma, &filterbanks);
        m_afaHorizontalChroma =
            std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelChroma, &filterbanks);
        m_afaVerticalLuma =
            std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelLuma, &filterbanks);
        m_afaVerticalChroma =
            std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelChroma, &filterbanks);

        m_lifaCalculatorHorizontal = std::make_shared<aura_calc::AuraCalculatorLinear>(0);
        m_lifaCalculatorVertical = std::make_shared<aura_calc::AuraCalculatorLinear>(0);
        applyLifaDefaults(*m_lifaCalculatorHorizontal);
        applyLifaDefaults(*m_lifaCalculatorVertical);
        // The base-class version is named explicitly and runs only once the AFA and LIFA
        // calculators exist.
        Quor3CameraImageCore::updateScalerCalculators();

        // Same selection as the sensor id: index 1 for the second sensor, 0 otherwise.
        const SarnDatasetRecord& sarn = m_datasetHandler.loadDefaultSarnDataset(secondSensor ? 1 : 0);
        m_sarn2 = std::make_unique<Sarn2>(kInitialSarn2PresetStrength, &sarn);
        // Its return value is not kept.
        m_datasetHandler.loadDefaultNoise4dLutDataset();
        // Created empty here and filled by rebuildUnitScalerFilter after the try block.
        m_unitScalerFilter = std::make_shared<FilterT<double>>();
    } catch (...) {
        logError(CIC_LOCATION, "initialization of Quor3SDKImageCore failed");
        failConstruction();
        return;
    }
    // Runs outside the try, after both the parameters and m_unitScalerFilter exist; initialisation
    // is flagged only after it returns.
    rebuildUnitScalerFilter();
    updateInitialized(true);
}

Quor3SDKImageCore::~Quor3SDKImageCore() = default;

bool Quor3SDKImageCore::createNodes()
{
    // Each table entry is moved into m_nodes; the function always reports success.
    for (auto& node : makeQuor3SdkNodes()) {
        m_nodes.push_back(std::move(node));
    }
    return true;
}

bool Quor3SDKImageCore::createAuxiliaryNodes()
{
    for (auto& node : makeQuor3SdkAuxiliaryNodes()) {
        m_auxiliaryNodes.push_back(std::move(node));
    }
    return true;
}

bool Quor3SDKImageCore::createParameters()
{
    for (auto& parameter : makeQuor3SdkParameters(m_cameraType)) {
        m_parameters.push_back(std::move(parameter));
    }
    return true;
}

// The pass-through bank of the second stage: one filter per phase, the tap count of the stage.
void Quor3SDKImageCore::rebuildUnitScalerFilter()
{
    // The phase count comes from the max-phase-number parameter and the tap count from the
    // number-of-taps parameter, both truncated to uint32_t.
    initUnityFilterT(static_cast<uint32_t>(findParameter(kQuor3SdkLifaSecondStageMaxPhaseNumber).value),
                     static_cast<uint32_t>(findParameter(kQuor3SdkLifaSecondStageNumberOfTaps).value),
                     *m_unitScalerFilter);
}

// Operations this core does not offer.

void Quor3SDKImageCore::sampleLutToUInt16(unsigned /*nodeId*/, LutFunc* /*function*/, int /*size*/, uint16_t* /*out*/,
                                          int /*scale*/) const
{
    // Integer LUTs are served by getLut with uint32_t output instead.
    throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION,
                    "Quor3SDKImageCore does not support uint16_t type LUT's!");
}

void Quor3SDKImageCore::handleModeChanged(PipelineMode& /*mode*/)
{
    // This core creates no modes, so a mode change is refused.
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

void Quor3SDKImageCore::splitId(unsigned& /*id*/, unsigned& /*branch*/)
{
    throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Quor3SDKImageCore does not support splitId!");
}

bool Quor3SDKImageCore::createModes()
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

DisplayColorSpaceBase* Quor3SDKImageCore::getMonitorDisplayColorSpace(ColorSpace /*colorSpace*/, unsigned /*monitorId*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

LutFunc3D* Quor3SDKImageCore::do_get3dLut(unsigned /*nodeId*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal 3D Lut call");
}

LutFunc3D* Quor3SDKImageCore::do_get3dLut(unsigned /*nodeId*/, LutMode& /*mode*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal 3D Lut call");
}

void Quor3SDKImageCore::do_getMatrix4VideoEncoder(unsigned /*nodeId*/, Int32Mat3x3& /*matrix*/, int /*scale*/,
                                                  Int32Vec3& /*inputOffset*/, int /*inputOffsetBits*/,
                                                  Int32Vec3& /*outputOffset*/, int /*outputOffsetBits*/,
                                                  EncoderRange /*range*/, EncoderSignal /*signal*/, bool /*noMark*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

void Quor3SDKImageCore::do_setDisplayCalibration(const DisplayCalibration* /*calibration*/, int /*monitorId*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

void Quor3SDKImageCore::do_getScalerNode(unsigned /*nodeId*/, const FilterT<int32_t>*& /*bank*/,
                                         int /*coefficientBits*/, int /*phaseBits*/, bool& /*flag*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal Scaler call");
}

void Quor3SDKImageCore::do_getDefaultCalibration(unsigned /*monitorId*/, const DisplayCalibration** /*calibration*/)
{
    throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "Illegal call");
}

} // namespace camera_image_core
