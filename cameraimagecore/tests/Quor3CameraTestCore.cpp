/*
 * Implements Quor3CameraTestCore, a camera core built for tests. The constructor creates six
 * pipeline nodes, fourteen parameters, a SARN2 object, four AFA adaptive sets over one shared
 * filterbank database and the second-stage bank, then loads the system calibration. The success of
 * each of these steps is fed into updateInitialized. The do_ hooks record their arguments, hand
 * back members that tests compare by address, fill in set values, or throw CicSignal with
 * ErrorCodeUnknownId. afa selects the adaptive set that the scaler tests compare against.
 */
#include "Quor3CameraTestCore.h"

#include "AuraTestBanks.h"
#include "error/cicExceptions.h"

#include <memory>

namespace TestSupport {

using namespace camera_image_core;

namespace {

// One parameter in the order PipelineParameter takes it: id, group, read-only flag, default and
// range.
struct ParameterRow {
    int id;
    int group;
    bool readOnly;
    double defaultValue;
    double min;
    double max;
};

// Ids 2001 to 2005 are the ones monochrome mode pins; 3101 and 1202 to 1209 are the ones the TBCC
// and SARN2 tests read or write.
constexpr ParameterRow kParameterRows[] = {
    {2001, 0, false, 3200, 2000, 11000}, {2002, 0, true, 3200, 0, 11000}, {2003, 0, false, 0, -16, 16},
    {2004, 2, false, 1, 0.43, 27},       {2005, 2, false, 1, 0.43, 27},   {3101, 3, false, 2, 0, 4},
    {1202, 2, false, 0, -1, 10},         {1203, 2, false, 0, -1, 10},     {1204, 2, false, 0, -1, 10},
    {1205, 2, false, 0, -1, 10},         {1206, 2, false, 0, -1, 10},     {1207, 2, false, 0, -1, 10},
    {1208, 2, false, 0, -1, 10},         {1209, 2, false, 0, -1, 10},
};

} // namespace

// The adaptive sets take the address of m_database, so it is initialised in the member list before
// they are built; nodes and parameters are created first, and each boolean result feeds
// updateInitialized.
Quor3CameraTestCore::Quor3CameraTestCore(int cameraType)
    : Quor3InertHooks(cameraType, 2, telu4Params)
    , m_database(defaultDatabase())
{
    updateInitialized(createNodes());
    updateInitialized(createParameters());
    m_sarn2 = std::make_unique<Sarn2>(3, nullptr);
    m_afaHorizontalLuma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelLuma, &m_database);
    m_afaHorizontalChroma =
        std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelChroma, &m_database);
    m_afaVerticalLuma = std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelLuma, &m_database);
    m_afaVerticalChroma =
        std::make_shared<aura_calc::AuraCalculatorAdaptiveSet>(0, ColorSpaceChannelChroma, &m_database);
    // The sensor id is set before updateScalerCalculators, and the tests fetch their banks for
    // SensorIdPirl4.
    m_sensorId = SensorIdPirl4;
    updateScalerCalculators();
    // The result of the system calibration load feeds the initialized state like the steps above.
    updateInitialized(loadSystemCalibration(cameraType, true) == ErrorCodeSuccess);
    // Two phases of three taps; the second-stage scaler test expects exactly these counts in node
    // 40's record.
    secondStageBank.coefficients = {{0, 64, 0}, {16, 32, 16}};
    secondStageBank.phases = {0.0, 0.5};
}

void Quor3CameraTestCore::do_setMonitorColorSpace(unsigned monitorId, const DisplayColorSpaceBase* colorSpace)
{
    lastMonitorId = monitorId;
    lastMonitorColorSpace = colorSpace;
}

void Quor3CameraTestCore::do_getScalerNode(unsigned nodeId, const FilterT<int32_t>*& bank, int /*coefficientBits*/,
                                           int /*phaseBits*/, bool& flag)
{
    // Only node 40 has a second-stage bank, and any other id throws UnknownId.
    if (nodeId != 40) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown scaler node");
    }
    bank = &secondStageBank;
    // Setting flag to true is what node 40's record later shows as 1.
    flag = true;
}

void Quor3CameraTestCore::do_getScalerNode(unsigned /*nodeId*/, const FilterT<double>*& bank)
{
    // Every node id gets the preview bank, which is why any id works in the preview test.
    bank = &previewBank;
}

void Quor3CameraTestCore::do_getDefaultCalibration(unsigned /*monitorId*/, const DisplayCalibration** out)
{
    *out = &defaultCalibration;
}

void Quor3CameraTestCore::do_getMatrix(unsigned /*nodeId*/, double* matrix)
{
    for (int i = 0; i < 9; ++i) {
        // i % 4 == 0 holds for i = 0, 4 and 8, the diagonal of a row-major 3x3, so the result is
        // the identity matrix.
        matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
    }
}

LutFunc* Quor3CameraTestCore::getLutFunc(unsigned /*nodeId*/, bool /*flag*/) const
{
    // Every node and flag gets the core's Telu4 curve.
    return getTelu4();
}

LutFuncRgb* Quor3CameraTestCore::getRgbLutFunc(unsigned /*nodeId*/, int /*size*/)
{
    return &m_rgbFunction;
}

bool Quor3CameraTestCore::createNodes()
{
    // The ids and third values match what the tests pass to getNode (0x121 for SARN2, 0x125 for
    // TBCC, 0x110 for scalers); ids such as 20, 23 and 34 have no node here, which is what makes
    // their lookups fail.
    m_nodes.push_back(std::make_shared<PipelineNodeBase>(2, 0, 0x21, "undefined", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeSarn2>(21, 2, 0x121, "undefined", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeTbcc>(22, 21, 0x125, "undefined", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeScalerAFA>(32, 22, 0x110, "undefined", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeScalerAFA>(33, 32, 0x110, "undefined", "undefined"));
    m_nodes.push_back(std::make_shared<PipelineNodeScalerLIFA>(40, 33, 0x110, "undefined", "undefined"));
    return true;
}

bool Quor3CameraTestCore::createParameters()
{
    for (const ParameterRow& row : kParameterRows) {
        m_parameters.push_back(std::make_shared<PipelineParameter>(row.id, row.group, row.readOnly, "undefined",
                                                                   row.defaultValue, row.min, row.max));
    }
    return true;
}

DisplayColorSpaceBase* Quor3CameraTestCore::getMonitorDisplayColorSpace(ColorSpace /*colorSpace*/,
                                                                        unsigned /*monitorId*/)
{
    // No monitor colour space is provided for any colour space or monitor.
    return nullptr;
}

LutFunc3D* Quor3CameraTestCore::do_get3dLut(unsigned /*nodeId*/)
{
    // The core has no 3D LUT node, so each overload throws.
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
}

LutFunc3D* Quor3CameraTestCore::do_get3dLut(unsigned /*nodeId*/, ColorSpace /*target*/)
{
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
}

LutFunc3D* Quor3CameraTestCore::do_get3dLut(unsigned /*nodeId*/, LutMode& /*mode*/)
{
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
}

void Quor3CameraTestCore::do_getRgbGain(unsigned /*nodeId*/, RgbGain& gain)
{
    // Gains are reset to a value-initialised RgbGain for any node.
    gain = RgbGain{};
}

void Quor3CameraTestCore::do_getMatrix4VideoEncoder(unsigned /*nodeId*/, Int32Mat3x3& /*matrix*/, int /*scale*/,
                                                    Int32Vec3& /*inputOffset*/, int /*inputOffsetBits*/,
                                                    Int32Vec3& /*outputOffset*/, int /*outputOffsetBits*/,
                                                    EncoderRange /*range*/, EncoderSignal /*signal*/, bool /*noMark*/)
{
    throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown matrix node");
}

aura_calc::AuraCalculatorAdaptiveSet& Quor3CameraTestCore::afa(unsigned nodeId, ColorSpaceChannel channel)
{
    // Node 32 selects the horizontal pair and any other id the vertical pair; any channel other
    // than luma selects chroma.
    const bool luma = channel == ColorSpaceChannelLuma;
    if (nodeId == 32) {
        return luma ? *m_afaHorizontalLuma : *m_afaHorizontalChroma;
    }
    return luma ? *m_afaVerticalLuma : *m_afaVerticalChroma;
}

} // namespace TestSupport
