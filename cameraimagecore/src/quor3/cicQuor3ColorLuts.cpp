/*
 * Holds user-supplied 3D cubes, namely a log-to-log look cube in plain and intensity forms and
 * custom SDR and HDR display transforms, and assembles them with CDL, saturation, knee,
 * display-transform, colour-conversion and multicam stages into one shared chain, m_chain.
 * getLut3dChain, getDrtChain and updateNormalization each clear and rebuild that single chain, so
 * a pointer returned earlier reflects whichever build came last. Each cube keeps its uint16 table
 * in this object, and its user data points at the colour space it was made for, which later
 * chooses the conversions appended after it. updateNormalization fits a gain and offset through
 * the chain built without CDL.
 */
#include "quor3/cicQuor3ColorLuts.h"

#include "colorSpace/cicColorConstants.h"
#include "error/cicExceptions.h"
#include "lutFunc3D/cicFitLut3dGainOffset.h"
#include "lutFunc3D/cicInterpolator3d.h"
#include "lutFunc3D/cicUnshaperForPreShapedSignal.h"
#include "math/cicMatrix3x3.h"
#include "quor3/cicQuor3ImageCore.h"

#include <span>
#include <utility>

namespace camera_image_core {

namespace {

// Saturation is built around this identity base with BT.709 luma weights.
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// The calibration conversion is built with this gamma; it is used for calibrated viewfinder
// monitors.
constexpr double kCalibrationGamma = 2.4;
constexpr int kTetrahedral = 0;
// hasBit treats any index above 17 as absent, and appendCustomDrt refuses such outputs outright.
constexpr unsigned kHighestOutputIndex = 17;

constexpr const char* kNoLog2LogMessage = "No Log2Log 3D-LUT set";
constexpr const char* kNoSdrDrtMessage = "No SDR DRT 3D-LUT set";
constexpr const char* kNoHdrDrtMessage = "No HDR DRT 3D-LUT set";
constexpr const char* kUnsupportedOutputMessage = "Unsupported output Color Space";

// A copy of a cube of mesh^3 RGB entries; CicSignal 3 for a null cube or a mesh the interpolator
// cannot address, before anything is read.
std::vector<uint16_t> copyCube(int mesh, const uint16_t* cube)
{
    if (cube == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "No 3D-LUT data given");
    }
    if (mesh < 2 || mesh > Interpolator3d::kMaximumMesh) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal mesh size of 3D-LUT");
    }
    // The copy holds three uint16 values per mesh point: mesh 33 copies 3 × 35937 = 107811 values.
    const size_t points = static_cast<size_t>(mesh);
    return std::vector<uint16_t>(cube, cube + 3 * points * points * points);
}

bool hasBit(uint32_t mask, unsigned index)
{
    // Example: index 5 tests bit 5 of the mask, while index 18 returns false without shifting.
    return index <= kHighestOutputIndex && ((mask >> index) & 1U) != 0;
}

// The stage is skipped when bypassed, or when it holds the defaults and isolates nothing.
bool isInactive(const multicam_mode::MccLut& mcc)
{
    return mcc.isBypassed() || (mcc.isDefault() && !mcc.isIsolating());
}

} // namespace

// The general and calibration conversions start as Rec1886 to Rec1886 and are retargeted by
// appendCustomDrt; only the PQ conversion's source is ever changed. The reference black is the
// Telu4 toe constant, which updateNormalization uses as its fit target.
Quor3ColorLuts::Quor3ColorLuts(Quor3ImageCore* core, int normalizationMode)
    : m_core(core)
    , m_generalConversion(core->getColorSpace(ColorSpaceRec1886), core->getColorSpace(ColorSpaceRec1886))
    , m_pqConversion(core->getColorSpace(ColorSpaceRec1886), core->getColorSpace(ColorSpaceRec2100Pq))
    , m_calibrationConversion(core->getColorSpace(ColorSpaceRec1886), core->getColorSpace(ColorSpaceRec1886),
                              kCalibrationGamma)
    , m_referenceBlack(core->getTelu4Params()->toeConstant)
    , m_normalizationMode(normalizationMode)
{
    // The triple points at the three member curves, which setCdlParameter updates in place.
    m_cdlTriple.setFunctions(&m_cdlRed, &m_cdlGreen, &m_cdlBlue);
}

Quor3ColorLuts::~Quor3ColorLuts() = default;

void Quor3ColorLuts::appendDisplayFallback()
{
    // In this class this always throws; appendCustomDrt calls it for both HDR viewfinder outputs.
    throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION, "Not implemented for this instance of the Quor3ColorLuts!");
}

void Quor3ColorLuts::appendEvfDrt(const DisplayColorSpaceBase* /*colorSpace*/, unsigned /*branch*/)
{
    // In this class this always throws; appendLookStages calls it for viewfinder outputs when a
    // knee is active.
    throw CicSignal(ErrorCodeNotImplemented, CIC_LOCATION, "Not implemented for this instance of the Quor3ColorLuts!");
}

void Quor3ColorLuts::setCdlParameter(unsigned id, double value)
{
    setCdlTripleParameter(m_cdlRed, m_cdlGreen, m_cdlBlue, id, value);
}

void Quor3ColorLuts::setSaturation(double saturation)
{
    // The matrix is rebuilt from scratch on each call, and getLut3dChain loads it into the
    // saturation stage.
    saturationMatrix(kIdentity, kBt709LumaWeights, m_saturationMatrix, saturation);
}

void Quor3ColorLuts::setLog2LogLut(int meshSize, const uint16_t* cube, LutOrder order, int scale)
{
    // The cube is validated and copied before any member is touched, so a bad cube leaves the
    // existing LUTs unchanged.
    std::vector<uint16_t> table = copyCube(meshSize, cube);
    void* const colorSpace = static_cast<SrcColorSpaceInfo*>(m_colorSpaces.getColorSpace(ColorSpaceRuga4Telu4));
    if (!m_log2LogWithIntensity) {
        m_log2LogWithIntensity = std::make_unique<Lut3DWithIntensity>(kTetrahedral);
        m_log2LogWithIntensity->setUserData(colorSpace);
    }
    if (!m_log2Log) {
        m_log2Log = std::make_unique<Lut3D>(kTetrahedral);
        m_log2Log->setUserData(colorSpace);
    }
    // Both cubes get the same table tagged with the Ruga4 Telu4 colour space, and the vector moves
    // into m_log2LogTable only after both have been given it.
    m_log2LogWithIntensity->setTable(meshSize, table, order, scale);
    m_log2Log->setTable(meshSize, table, order, scale);
    m_log2LogTable = std::move(table);
}

double Quor3ColorLuts::setLutIntensity(double intensity)
{
    // The intensity cube is created without a table if needed, so the intensity can be set before
    // any cube; hasLog2LogLut stays false until setLog2LogLut also creates the plain cube.
    if (!m_log2LogWithIntensity) {
        m_log2LogWithIntensity = std::make_unique<Lut3DWithIntensity>(kTetrahedral);
        m_log2LogWithIntensity->setUserData(
            static_cast<SrcColorSpaceInfo*>(m_colorSpaces.getColorSpace(ColorSpaceRuga4Telu4)));
    }
    m_log2LogWithIntensity->setIntensity(intensity);
    return m_log2LogWithIntensity->getIntensity();
}

void Quor3ColorLuts::setCustomDrts(int sdrMesh, LutOrder sdrOrder, int sdrScale, ColorSpace sdrColorSpace,
                                   const uint16_t* sdrData, int hdrMesh, LutOrder hdrOrder, int hdrScale,
                                   ColorSpace hdrColorSpace, const uint16_t* hdrData)
{
    // Both cubes are validated before either is installed, so a bad HDR cube also leaves the SDR
    // one unchanged.
    std::vector<uint16_t> sdrTable = copyCube(sdrMesh, sdrData);
    std::vector<uint16_t> hdrTable = copyCube(hdrMesh, hdrData);
    installDrt(m_sdrDrt, sdrMesh, sdrOrder, sdrScale, sdrColorSpace, std::move(sdrTable));
    installDrt(m_hdrDrt, hdrMesh, hdrOrder, hdrScale, hdrColorSpace, std::move(hdrTable));
}

void Quor3ColorLuts::installDrt(OwnedCube& drt, int mesh, LutOrder order, int scale, ColorSpace colorSpace,
                                std::vector<uint16_t> table)
{
    // An existing cube object is reused; it is retagged with the given colour space, and its table
    // is kept alive in the OwnedCube.
    if (!drt.cube) {
        drt.cube = std::make_unique<Lut3D>(kTetrahedral);
    }
    drt.cube->setUserData(
        static_cast<SrcColorSpaceInfo*>(m_colorSpaces.getColorSpace(static_cast<unsigned>(colorSpace))));
    drt.cube->setTable(mesh, table, order, scale);
    drt.table = std::move(table);
}

LutFunc3D* Quor3ColorLuts::getLut3dNode(unsigned id)
{
    switch (id) {
    case kNodeLog2LogWithIntensity:
    case kUserLutLog2LogWithIntensity:
        // Either log id requires both log cubes; missing data throws data-missing, and an unknown
        // id throws unknown-id.
        if (!hasLog2LogLut()) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoLog2LogMessage);
        }
        return m_log2LogWithIntensity.get();
    case kNodeLog2Log:
    case kUserLutLog2Log:
        if (!hasLog2LogLut()) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoLog2LogMessage);
        }
        return m_log2Log.get();
    case kUserLutSdrDrt:
        if (!m_sdrDrt.cube) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoSdrDrtMessage);
        }
        return m_sdrDrt.cube.get();
    case kUserLutHdrDrt:
        if (!m_hdrDrt.cube) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoHdrDrtMessage);
        }
        return m_hdrDrt.cube.get();
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3D-LUT node");
    }
}

void Quor3ColorLuts::get3dLutParam(unsigned id, int& scale, int& meshSize, LutOrder& order,
                                   ColorSpace& colorSpace) const
{
    const Lut3D* cube = nullptr;
    switch (id) {
    case kUserLutLog2Log:
    case kUserLutLog2LogWithIntensity:
        if (!hasLog2LogLut()) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoLog2LogMessage);
        }
        // Both log ids read their table info from the plain cube.
        cube = m_log2Log.get();
        break;
    case kUserLutSdrDrt:
        if (!m_sdrDrt.cube) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoSdrDrtMessage);
        }
        cube = m_sdrDrt.cube.get();
        break;
    case kUserLutHdrDrt:
        if (!m_hdrDrt.cube) {
            throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, kNoHdrDrtMessage);
        }
        cube = m_hdrDrt.cube.get();
        break;
    default:
        // Unlike getLut3dNode, an unknown id here throws illegal-value.
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unsupported ID for user defined LUT");
    }
    cube->getTableInfo(scale, meshSize, order);
    const auto* display = dynamic_cast<const DisplayColorSpace*>(drtColorSpace(*cube));
    // A colour space is reported only when the cube's user data is a DisplayColorSpace; otherwise
    // the result is ColorSpaceNone.
    colorSpace = display != nullptr ? m_colorSpaces.indexOf(display) : ColorSpaceNone;
}

bool Quor3ColorLuts::hasLog2LogLut() const
{
    return m_log2LogWithIntensity && m_log2Log;
}

bool Quor3ColorLuts::hasCustomDrts() const
{
    return m_sdrDrt.cube && m_hdrDrt.cube;
}

// After this, hasLog2LogLut and hasCustomDrts both return false, so chains use the built-in
// display transform.
void Quor3ColorLuts::resetLuts()
{
    m_log2LogWithIntensity.reset();
    m_log2Log.reset();
    m_log2LogTable.clear();
    m_sdrDrt = OwnedCube{};
    m_hdrDrt = OwnedCube{};
}

const DisplayColorSpaceBase* Quor3ColorLuts::drtColorSpace(const Lut3D& drt) const
{
    // The user data holds a SrcColorSpaceInfo pointer, and the cast yields null when that pointer
    // is not a display colour space.
    return dynamic_cast<const DisplayColorSpaceBase*>(static_cast<const SrcColorSpaceInfo*>(drt.getUserData()));
}

LutFunc3D* Quor3ColorLuts::getDrtChain(const DisplayColorSpaceBase* colorSpace)
{
    // The chain holds only a display transform for branch 0: the custom one when both custom cubes
    // exist, otherwise the built-in one.
    m_chain.clear();
    if (hasCustomDrts()) {
        appendCustomDrt(colorSpace, 0);
    } else {
        appendDrt(colorSpace, 0);
    }
    return &m_chain;
}

LutFunc3D* Quor3ColorLuts::getLut3dChain(const DisplayColorSpaceBase* colorSpace, bool withCdl,
                                         const multicam_mode::MccLut* mcc, multicam_mode::CinemaKneeLut* knee,
                                         unsigned branch, bool preShaped)
{
    // The stages go in this order: an unshaper for pre-shaped input, then CDL and saturation, then
    // the look stages. The CDL and saturation stages are reloaded from current state on every
    // build.
    m_chain.clear();
    if (preShaped) {
        appendStage(&getSharedTelu4Unshaper());
    }
    if (withCdl) {
        m_cdlAdapter.setFromTriple(m_cdlTriple);
        appendStage(&m_cdlAdapter);
        m_saturationLut.setMatrix(m_saturationMatrix);
        appendStage(&m_saturationLut);
    }
    appendLookStages(colorSpace, mcc, knee, branch);
    return &m_chain;
}

void Quor3ColorLuts::appendLookStages(const DisplayColorSpaceBase* colorSpace, const multicam_mode::MccLut* mcc,
                                      multicam_mode::CinemaKneeLut* knee, unsigned branch)
{
    if (hasLog2LogLut()) {
        // The log cube always enters the chain in its intensity form.
        appendStage(m_log2LogWithIntensity.get());
    }
    // Custom display transforms take precedence. Otherwise a knee whose mix is not exactly 1
    // replaces the display transform, adding the viewfinder transform only for viewfinder outputs;
    // a mix of exactly 1 uses the normal transform.
    if (hasCustomDrts()) {
        appendCustomDrt(colorSpace, branch);
    } else if (knee != nullptr && knee->getMix() != 1.0) {
        appendStage(knee);
        if (isViewfinderOutput(colorSpace)) {
            appendEvfDrt(colorSpace, branch);
        }
    } else {
        appendDrt(colorSpace, branch);
    }
    // The multicam stage comes last and is left out when isInactive holds.
    if (mcc != nullptr && !isInactive(*mcc)) {
        appendStage(mcc);
    }
}

bool Quor3ColorLuts::isViewfinderOutput(const DisplayColorSpaceBase* colorSpace) const
{
    if (colorSpace == nullptr) {
        return false;
    }
    // Viewfinder spaces that the core does not supply are skipped.
    for (const ColorSpace viewfinder :
         {ColorSpaceViewfinderOledHdr, ColorSpaceViewfinderOledHdrDw203, ColorSpaceViewfinderOledSdr}) {
        const DisplayColorSpace* entry = m_core->getColorSpace(viewfinder);
        if (entry != nullptr && colorSpace->isSame(*entry)) {
            return true;
        }
    }
    return false;
}

void Quor3ColorLuts::appendCustomDrt(const DisplayColorSpaceBase* colorSpace, unsigned branch)
{
    // The output index comes from a lookup by name; the HDR mask is tested before the SDR mask to
    // choose which custom cube to use.
    const ColorSpace output =
        colorSpace != nullptr ? m_colorSpaces.findIndexByName(colorSpace->getName()) : ColorSpaceNone;
    const auto idx = static_cast<unsigned>(output);
    if (idx > kHighestOutputIndex) {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, kUnsupportedOutputMessage);
    }
    const Lut3D* drt = nullptr;
    if (hasBit(kHdrOutputMask, idx)) {
        drt = m_hdrDrt.cube.get();
    } else if (hasBit(kSdrOutputMask, idx)) {
        drt = m_sdrDrt.cube.get();
    } else {
        throw CicSignal(ErrorCodeUnknownColorSpace, CIC_LOCATION, kUnsupportedOutputMessage);
    }
    if (drt == nullptr) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION,
                        hasBit(kHdrOutputMask, idx) ? kNoHdrDrtMessage : kNoSdrDrtMessage);
    }
    const DisplayColorSpaceBase* drtSpace = drtColorSpace(*drt);
    if (drtSpace == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION,
                        "Custom DRT has a color space that isn't of type DisplayColorSpaceBase and can't be applied.");
    }
    const ColorSpace drtIdx = m_colorSpaces.indexOf(dynamic_cast<const DisplayColorSpace*>(drtSpace));
    appendStage(drt);

    // For HDR viewfinders the cube's output is first brought to PQ unless it is already PQ, and
    // the following conversion then starts from the output space itself.
    const DisplayColorSpaceBase* source = drtSpace;
    if (output == ColorSpaceViewfinderOledHdrDw203 || output == ColorSpaceViewfinderOledHdr) {
        if (drtSpace->isDifferent(*m_colorSpaces.getColorSpace(ColorSpaceRec2100Pq))) {
            m_pqConversion.setSource(drtSpace);
            appendStage(&m_pqConversion);
        }
        appendDisplayFallback();
        source = m_colorSpaces.getColorSpace(idx);
    }
    if (output == ColorSpaceViewfinderOledSdr || output == ColorSpaceViewfinderOledHdr ||
        output == ColorSpaceViewfinderOledHdrDw203) {
        // Every viewfinder output ends with a conversion to the branch's monitor space, using the
        // gamma-2.4 calibration conversion when the core reports calibration for that branch.
        const bool calibrated = m_core->getColorSpaceInformation(branch);
        const DisplayColorSpaceBase* target = m_core->getMonitorDisplayColorSpace(output, branch);
        ColorSpaceConversion& conversion = calibrated ? m_calibrationConversion : m_generalConversion;
        conversion.setSource(source);
        conversion.setTarget(target);
        appendStage(&conversion);
        return;
    }
    // Other outputs get no conversion when the cube already produces the output space.
    if (!drtSpace->isDifferent(*colorSpace)) {
        return;
    }
    // A PQ or HLG cube also feeds the matching Dw203 output without conversion.
    if ((drtIdx == ColorSpaceRec2100Pq && output == ColorSpaceRec2100PqDw203) ||
        (drtIdx == ColorSpaceRec2100Hlg && output == ColorSpaceRec2100HlgDw203)) {
        return;
    }
    m_generalConversion.setSource(drtSpace);
    m_generalConversion.setTarget(colorSpace);
    appendStage(&m_generalConversion);
}

void Quor3ColorLuts::updateNormalization(const DisplayColorSpaceBase* colorSpace, unsigned branch,
                                         const multicam_mode::MccLut* mcc, multicam_mode::CinemaKneeLut* knee,
                                         double& gain, double& offset)
{
    // Mode 1 is the identity, with gain 1 and offset 0; mode 2 fits a gain and offset, and any
    // other mode throws illegal-call.
    if (m_normalizationMode == 1) {
        gain = 1.0;
        offset = 0.0;
        return;
    }
    if (m_normalizationMode != 2) {
        throw CicSignal(ErrorCodeIllegalCall, CIC_LOCATION,
                        "Unexpected call to Quor3ColorLuts::updateNormalization().");
    }
    // The fit maps Telu4 black (the toe constant) and Telu4 at 1.0 through the chain without CDL
    // or unshaper onto the reference black and white. Building that chain replaces the contents of
    // m_chain.
    const LutFunc3D* chain = getLut3dChain(colorSpace, false, mcc, knee, branch, false);
    const Telu4* telu4 = m_core->getTelu4();
    const double inputBlack = telu4->getParams().toeConstant;
    const double inputWhite = telu4->evaluate(1.0);
    fitLut3dGainOffset(*chain, &gain, &offset, inputBlack, inputWhite, m_referenceBlack, m_referenceWhite);
}

void Quor3ColorLuts::appendStage(const LutFunc3D* stage)
{
    m_chain.add(stage);
}

} // namespace camera_image_core
