/*
 * Implements the third-generation core's read-outs of 1D, RGB and 3D LUTs, its gain and
 * white-balance bookkeeping and its colour-space lookups. The LUT and gain read-outs run their
 * work inside executeGuarded, so a thrown CicSignal comes back as the returned code. Unless
 * noUpdate is set, the uint16_t read-outs first record size, order and scale on their pipeline
 * node, which is what the dump file later writes. 3D LUT functions come from the derived core's
 * do_get3dLut, while the colour-LUT set operations need m_colorLuts and throw the illegal-call
 * code without it. White balance lives in parameters 2001 to 2005, and updateWhiteBalance
 * recomputes whichever side is stale.
 */
#include "quor3/cicQuor3ImageCore.h"

#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "error/cicExceptions.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "quor/cicCoreArgumentChecks.h"
#include "quor/cicInlineGuard.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace camera_image_core {

namespace {

// Upper bounds handed to checkLutSize: 65536 entries for the uint16_t read-outs and 262144 for the
// double ones.
constexpr int kMaxUInt16LutSize = 65536;
constexpr int kMaxDoubleLutSize = 262144;

// The code range over which a Telu4 node's curve is tabulated.
constexpr int kTelu4BlackCode = 256;
constexpr int kTelu4WhiteCode = 261247;
constexpr int kTelu4CodeRange = 262143;

// Only nodes 10 and 41 can be rendered for a target colour space in get3dLut, and
// do_getRgbGainOffset answers only node 11.
constexpr unsigned kUserLutNode = 10;
constexpr unsigned kDrtNode = 41;
constexpr unsigned kGainOffsetNode = 11;

// Parameter ids used through findParameter. 2002 holds the colour temperature that last produced
// gains; 0 there means the gains came from outside the valid range (see setRgbGains).
constexpr unsigned kColorTemperatureId = 2001;
constexpr unsigned kValidColorTemperatureId = 2002;
constexpr unsigned kTintId = 2003;
constexpr unsigned kRedGainId = 2004;
constexpr unsigned kBlueGainId = 2005;
constexpr unsigned kNormalGainId = 6001;
constexpr unsigned kNormalOffsetId = 6002;

// Bounds within which setRgbGains accepts a computed temperature and tint; outside them it pins
// the temperature to one end.
constexpr double kMinValidColorTemperature = 2000.0;
constexpr double kMaxValidColorTemperature = 11000.0;
constexpr double kMaxTint = 16.0;

constexpr const char* kNoColorLutsMessage =
    "The use of this function is only allowed after initializing the mColorLuts via the initializeQuorColorLuts "
    "method!";

// Records on the cube node what the last read-out asked for; the dump file writes it out.
void recordCubeRequest(PipelineNode3DLut& node, int meshSize, LutOrder order, int scale, bool halfGrid,
                       bool lutModeRequested)
{
    node.used = 1;
    node.meshPoints = meshSize;
    node.lutOrder = static_cast<uint16_t>(order);
    node.scale = scale;
    node.flag = halfGrid ? 1 : 0;
    node.lutModeRequested = lutModeRequested ? 1 : 0;
}

} // namespace

Quor3ImageCore::Quor3ImageCore(int cameraType, int pipelineType, const Telu4Params& params)
    : CameraImageCore(cameraType, pipelineType)
    , m_colorSpaces(std::make_shared<ColorSpaces>())
    , m_mccController([this] { onMccChanged(); })
    , m_telu4Params(params)
{
    // Built in the body rather than the initializer list because m_telu4Params is the last
    // declared member and is initialised after the others; by now it holds params. Any exception
    // from these three creations is logged and handed to failConstruction.
    try {
        m_telu4 = std::make_unique<Telu4>(m_telu4Params, 0.0);
        m_dumpFile = std::make_shared<Quor3DumpFile>(this);
        m_lookFile = std::make_unique<QuorLookFile4>();
    } catch (...) {
        logError(CIC_LOCATION, "initialization of Quor3ImageCore failed");
        failConstruction();
    }
}

Quor3ImageCore::~Quor3ImageCore() = default;

// ---- 1D and RGB LUTs ----

int Quor3ImageCore::getLut(unsigned nodeId, int size, double* out) const
{
    // Checks only the size and never touches the node. A null or non-Telu4 function fails the
    // dynamic_cast in sampleLutToDouble, so out is left unwritten and no error is raised.
    return executeGuarded([&] {
        checkLutSize(size, kMaxDoubleLutSize);
        sampleLutToDouble(getLutFunc(nodeId, false), size, out);
    });
}

int Quor3ImageCore::getLut(unsigned nodeId, int size, uint16_t* out, int scale, bool noUpdate) const
{
    return executeGuarded([&] {
        checkLutSize(size, kMaxUInt16LutSize);
        checkScale(scale);
        // The reference dynamic_cast throws std::bad_cast if getNode returns a node that is not a
        // PipelineNodeLut.
        auto& node = dynamic_cast<PipelineNodeLut&>(*getNode(nodeId, NodeCategoryLut));
        // The request is recorded before sampling, so it stays on the node even when
        // requireFunction or the sampling then throws. noUpdate reads the table without leaving a
        // trace for the dump.
        if (!noUpdate) {
            node.used = 1;
            node.lutSize = size;
            node.scale = scale;
        }
        sampleLutToUInt16(nodeId, requireFunction(getLutFunc(nodeId, false), nodeId), size, out, scale);
    });
}

int Quor3ImageCore::getRgbLut(unsigned nodeId, int size, double* out, LutOrder order)
{
    return executeGuarded([&] {
        checkLutSize(size, kMaxDoubleLutSize);
        requireFunction(getRgbLutFunc(nodeId, size), nodeId)->sample(size, out, order);
    });
}

int Quor3ImageCore::getRgbLut(unsigned nodeId, int size, uint16_t* out, LutOrder order, int scale, bool noUpdate)
{
    return executeGuarded([&] {
        checkLutSize(size, kMaxUInt16LutSize);
        checkScale(scale);
        auto& node = dynamic_cast<PipelineNodeRgbLut&>(*getNode(nodeId, NodeCategoryRgbLut));
        if (!noUpdate) {
            node.used = 1;
            node.lutSize = size;
            node.lutOrder = static_cast<uint16_t>(order);
            node.scale = scale;
        }
        requireFunction(getRgbLutFunc(nodeId, 0), nodeId)->sampleToInt16(size, out, order, scale);
    });
}

void Quor3ImageCore::sampleLutToDouble(LutFunc* function, int count, double* out) const
{
    if (const auto* curve = dynamic_cast<const Telu4*>(function); curve != nullptr) {
        curve->sampleCodeRange(kTelu4BlackCode, kTelu4WhiteCode, kTelu4CodeRange, count, out);
    }
}

// ---- 3D LUTs ----

LutFunc3D* Quor3ImageCore::get3dLutFunc(unsigned nodeId) const
{
    if (!m_colorLuts) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, kNoColorLutsMessage);
    }
    return m_colorLuts->getLut3dNode(nodeId);
}

int Quor3ImageCore::get3dLut(unsigned nodeId, int meshSize, double* out, LutOrder order)
{
    return executeGuarded([&] {
        // The node itself is unused. The call is there so that getNode's handling of an id outside
        // the 3D-LUT category comes before the function is fetched.
        getNode(nodeId, NodeCategory3dLut);
        requireFunction(do_get3dLut(nodeId), nodeId)->sample(meshSize, out, order);
    });
}

int Quor3ImageCore::get3dLut(unsigned nodeId, int meshSize, double* out, LutOrder order, ColorSpace target)
{
    return executeGuarded([&] {
        getNode(nodeId, NodeCategory3dLut);
        // Target rendering is limited to nodes 10 and 41. Any other 3D-LUT node is refused with
        // ErrorCodeUnknownId after getNode has accepted it.
        if (nodeId != kUserLutNode && nodeId != kDrtNode) {
            throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
        }
        requireFunction(do_get3dLut(nodeId, target), nodeId)->sample(meshSize, out, order);
    });
}

int Quor3ImageCore::get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutOrder order, int scale, bool halfGrid,
                             bool noUpdate)
{
    return executeGuarded([&] {
        // Records the cube request with lutModeRequested false. The LutMode overload below records
        // true, so the dump can tell the two read-outs apart.
        if (!noUpdate) {
            recordCubeRequest(dynamic_cast<PipelineNode3DLut&>(*getNode(nodeId, NodeCategory3dLut)), meshSize, order,
                              scale, halfGrid, false);
        }
        requireFunction(do_get3dLut(nodeId), nodeId)->sampleToUint16(meshSize, out, order, scale, halfGrid);
    });
}

int Quor3ImageCore::get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutMode& mode, LutOrder order, int scale,
                             bool halfGrid, bool noUpdate)
{
    return executeGuarded([&] {
        if (!noUpdate) {
            recordCubeRequest(dynamic_cast<PipelineNode3DLut&>(*getNode(nodeId, NodeCategory3dLut)), meshSize, order,
                              scale, halfGrid, true);
        }
        requireFunction(do_get3dLut(nodeId, mode), nodeId)->sampleToUint16(meshSize, out, order, scale, halfGrid);
    });
}

int Quor3ImageCore::get3dLut(unsigned nodeId, int meshSize, uint16_t* out, LutOrder order, int scale, ColorSpace target)
{
    // Unlike the other overloads, this one runs under runInlineGuard, which catches signals and
    // standard exceptions. It checks the mesh and scale itself and records nothing on the node.
    return runInlineGuard(InlineCatch::SignalsAndStandard, CIC_LOCATION, CIC_LOCATION, [&]() -> int {
        check3dMesh(meshSize);
        checkScale(scale);
        requireFunction(do_get3dLut(nodeId, target), nodeId)->sampleToUint16(meshSize, out, order, scale, false);
        return ErrorCodeSuccess;
    });
}

int Quor3ImageCore::get3dLutParam(unsigned nodeId, int& scale, int& meshSize, LutOrder& order, ColorSpace& colorSpace)
{
    return executeGuarded([&] {
        if (!m_colorLuts) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, kNoColorLutsMessage);
        }
        m_colorLuts->get3dLutParam(nodeId, scale, meshSize, order, colorSpace);
    });
}

int Quor3ImageCore::get3dLutParam(unsigned lutId, int& scale, int& mesh, LutOrder& order, int& colorSpace) const
{
    // colorSpace is written only on success, so a failing call leaves the caller's value as it
    // was. The const_cast reaches the non-const overload, which does the guarding and the
    // colour-LUT check.
    ColorSpace space = ColorSpaceNone;
    const int code = const_cast<Quor3ImageCore*>(this)->get3dLutParam(lutId, scale, mesh, order, space);
    if (code == ErrorCodeSuccess) {
        colorSpace = space;
    }
    return code;
}

int Quor3ImageCore::setLog2LogLut(int meshSize, const uint16_t* data, LutOrder order, int scale)
{
    return executeGuarded([&] { do_setLog2LogLut(meshSize, data, order, scale); });
}

int Quor3ImageCore::setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, ColorSpace sdrColorSpace,
                                  const uint16_t* sdrData, int hdrMesh, LutOrder hdrOrder, int hdrScale,
                                  ColorSpace hdrColorSpace, const uint16_t* hdrData)
{
    return executeGuarded([&] {
        if (!m_colorLuts) {
            throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, kNoColorLutsMessage);
        }
        m_colorLuts->setCustomDrts(sdrMesh, sdrOrder, sdrScale, sdrColorSpace, sdrData, hdrMesh, hdrOrder, hdrScale,
                                   hdrColorSpace, hdrData);
    });
}

int Quor3ImageCore::setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, int sdrColorSpace,
                                  const uint16_t* sdrData, int hdrMesh, LutOrder hdrOrder, int hdrScale,
                                  int hdrColorSpace, const uint16_t* hdrData)
{
    // Converts the int colour spaces with static_cast and leaves guarding and the colour-LUT check
    // to the ColorSpace overload.
    return setCustomDrts(sdrMesh, sdrOrder, sdrScale, static_cast<ColorSpace>(sdrColorSpace), sdrData, hdrMesh,
                         hdrOrder, hdrScale, static_cast<ColorSpace>(hdrColorSpace), hdrData);
}

bool Quor3ImageCore::hasLog2LogLut() const
{
    // Reports false rather than an error while the colour-LUT set does not exist.
    return m_colorLuts && m_colorLuts->hasLog2LogLut();
}

bool Quor3ImageCore::hasCustomDrts() const
{
    return m_colorLuts && m_colorLuts->hasCustomDrts();
}

// ---- gains and white balance ----

void Quor3ImageCore::do_getRgbGainOffset(unsigned nodeId, double* gainOffset)
{
    if (nodeId != kGainOffsetNode) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown RgbGainOffset node");
    }
    // All three channels share one gain and one offset. Entries 0 to 2 receive the gain and 3 to 5
    // the offset, so gainOffset must hold six doubles.
    gainOffset[0] = gainOffset[1] = gainOffset[2] = findParameter(kNormalGainId).value;
    gainOffset[3] = gainOffset[4] = gainOffset[5] = findParameter(kNormalOffsetId).value;
}

int Quor3ImageCore::getRgbGain(unsigned nodeId, RgbGain& gain)
{
    return executeGuarded([&] { do_getRgbGain(nodeId, gain); });
}

int Quor3ImageCore::getRgbGain(unsigned nodeId, Int32RgbGain& gain, int scale, bool noUpdate)
{
    return executeGuarded([&] {
        // scale is recorded before do_getRgbGain runs, so a failing gain query still leaves it on
        // the node.
        if (!noUpdate) {
            dynamic_cast<PipelineNodeRgbGain&>(*getNode(nodeId, NodeCategoryRgbGain)).scale = scale;
        }
        RgbGain g;
        do_getRgbGain(nodeId, g);
        // Each gain is multiplied by scale and rounded half away from zero; for example, scale 2
        // and gain 1.25 give 2.5, which becomes 3.
        gain.red = roundHalfAwayToInt32(scale * g.red);
        gain.green = roundHalfAwayToInt32(scale * g.green);
        gain.blue = roundHalfAwayToInt32(scale * g.blue);
    });
}

void Quor3ImageCore::updateWhiteBalance()
{
    // Whichever side was set last wins: a newer temperature recomputes the gains, and newer gains
    // recompute temperature and tint. Any other mode returns unchanged. If the recompute throws,
    // the mode is not set to agreement.
    if (m_whiteBalanceMode == WhiteBalanceModeTemperatureNewer) {
        setCctAndTint(findParameter(kColorTemperatureId).value, findParameter(kTintId).value);
    } else if (m_whiteBalanceMode == WhiteBalanceModeGainsNewer) {
        setRgbGains(findParameter(kRedGainId).value, findParameter(kBlueGainId).value);
    } else {
        return;
    }
    m_whiteBalanceMode = WhiteBalanceModeInAgreement;
}

void Quor3ImageCore::setCctAndTint(double colorTemperature, double tint)
{
    double red = 1.0;
    double blue = 1.0;
    // Nothing is written unless computeWhiteBalanceGains succeeds, so a failure leaves all five
    // parameters untouched. On success, 2002 records the temperature as valid.
    if (const int code = computeWhiteBalanceGains(&red, &blue, colorTemperature, tint); code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, "white-balance gains could not be computed");
    }
    findParameter(kRedGainId).value = red;
    findParameter(kBlueGainId).value = blue;
    findParameter(kValidColorTemperatureId).value = colorTemperature;
    findParameter(kColorTemperatureId).value = colorTemperature;
    findParameter(kTintId).value = tint;
}

void Quor3ImageCore::setRgbGains(double redGain, double blueGain)
{
    double colorTemperature = 0.0;
    double tint = 0.0;
    if (const int code = computeCctAndTint(&colorTemperature, &tint, true, redGain, blueGain);
        code != ErrorCodeSuccess) {
        throw CicSignal(code, CIC_LOCATION, "colour temperature and tint could not be computed");
    }
    // For an accepted pair, such as 5600 with tint 3, setCctAndTint recomputes and stores the
    // gains that temperature yields, replacing whatever produced redGain and blueGain.
    if (colorTemperature >= kMinValidColorTemperature && colorTemperature <= kMaxValidColorTemperature &&
        colorTemperature != 0.0 && tint >= -kMaxTint && tint <= kMaxTint) {
        findParameter(kTintId).value = tint;
        setCctAndTint(colorTemperature, tint);
        return;
    }
    // Out of range, for example 1500 from a red-heavy pair, the temperature is pinned to 2000 when
    // redGain > blueGain, else to 11000, and tint is clamped to ±16. The gain parameters stay as
    // they were, and 2002 becomes 0.
    colorTemperature = redGain > blueGain ? kMinValidColorTemperature : kMaxValidColorTemperature;
    tint = std::clamp(tint, -kMaxTint, kMaxTint);
    findParameter(kValidColorTemperatureId).value = 0.0;
    findParameter(kColorTemperatureId).value = colorTemperature;
    findParameter(kTintId).value = tint;
}

void Quor3ImageCore::setExposureIndex(double exposureIndex)
{
    // The derived core's normalisation is refreshed only after the curve has taken the new
    // exposure index.
    if (!m_telu4) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION, "The log curve of the core is not available");
    }
    m_telu4->setExposureIndex(exposureIndex);
    do_updateNormalization();
}

void Quor3ImageCore::handleConfigurationChanged(unsigned /*configuration*/)
{
    // Settles any pending white-balance change first. Then, if a valid temperature is on record,
    // it recomputes the gains from it and the current tint, and notifies with
    // colorTemperatureChanged true and tintChanged false. After an out-of-range setRgbGains, 2002
    // is 0 and nothing further happens.
    updateWhiteBalance();
    const double validColorTemperature = findParameter(kValidColorTemperatureId).value;
    if (validColorTemperature > 0.0) {
        setCctAndTint(validColorTemperature, findParameter(kTintId).value);
        onWhiteBalanceChanged(true, false);
    }
}

double Quor3ImageCore::getColorTemperature() const
{
    const double value = findParameter(kColorTemperatureId).value;
    // The flag alone decides, so an override of 0.0 with the flag set returns 0.0 rather than the
    // parameter.
    return m_colorTemperatureOverrideSet ? m_colorTemperatureOverride : value;
}

double Quor3ImageCore::getTint() const
{
    const double value = findParameter(kTintId).value;
    return m_tintOverrideSet ? m_tintOverride : value;
}

// ---- colour spaces ----

DisplayColorSpace* Quor3ImageCore::getColorSpace(ColorSpace index) const
{
    // A negative index gives null without consulting the table; the upper bound and empty slots
    // are left to ColorSpaces.
    return index >= 0 ? m_colorSpaces->getColorSpace(static_cast<unsigned>(index)) : nullptr;
}

ColorSpace Quor3ImageCore::getColorSpaceIndex(const DisplayColorSpaceBase* entry) const
{
    // An entry of another DisplayColorSpaceBase type reaches indexOf as null through the
    // dynamic_cast.
    return m_colorSpaces->indexOf(dynamic_cast<const DisplayColorSpace*>(entry));
}

bool Quor3ImageCore::getColorSpaceInformation(unsigned /*id*/)
{
    throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION,
                    "Requested color space information is only available for a real camera");
}

} // namespace camera_image_core
