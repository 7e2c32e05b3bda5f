/*
 * Holds the colour functions of the first-generation core and assembles them on request into one
 * reused composite 3D function. Each request clears the chain and then adds, as its flags select,
 * the CDL and the saturation matrix; then either the user 3D LUT (followed by the look transform
 * when that is modified) or the video LUT; and finally the conversion to colour space 0. Look
 * parameters go to whichever of the video LUT and the look transform is active. The gain-offset
 * fit and the grey curve are derived from the look after a change.
 */
#include "quor2/cicQuor2ColorLuts.h"

#include "colorSpace/cicColorConstants.h"
#include "error/cicExceptions.h"
#include "lutFunc3D/cicFitLut3dGainOffset.h"
#include "math/cicMatrix3x3.h"
#include "quor2/cicQuor2ImageCore.h"

#include <algorithm>
#include <span>

namespace camera_image_core {

namespace {

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

// m_toColorSpace0 starts as a conversion from colour space 0 to itself until a target is set; the
// grey LUT is built over the 33 entries of m_greyTable with maximum 65535.
Quor2ColorLuts::Quor2ColorLuts(const Telu3Params& params, Quor2ImageCore* core)
    : m_telu3(std::make_shared<Telu3>(params, 0.0))
    , m_videoLut(std::make_unique<Quor2VideoLut>(core))
    , m_lookTransform(std::make_unique<Quor2VideoLookTransform>())
    , m_core(core)
    , m_fitBlack(params.encodingBlack)
    , m_toColorSpace0(core->getColorSpace(0), core->getColorSpace(0))
    , m_greyLut(std::make_unique<Lut>(m_greyTable, 33, 65535))
    , m_greyCurve(std::make_unique<LutComposite>(&m_gainOffsetCdl, m_greyLut.get()))
    , m_legacyLook(std::make_unique<ZentaLegacyLook>())
{
    m_cdlTriple.setFunctions(&m_cdlRed, &m_cdlGreen, &m_cdlBlue);
}

void Quor2ColorLuts::setTargetColorSpace(const ColorSpaceInfo* space)
{
    m_targetColorSpace = space;
    m_toColorSpace0.setSource(space);
    m_videoLut->setColorSpace(*space);
}

void Quor2ColorLuts::setCdlParameter(unsigned id, double value)
{
    setCdlTripleParameter(m_cdlRed, m_cdlGreen, m_cdlBlue, id, value);
}

void Quor2ColorLuts::setSaturation(double saturation)
{
    saturationMatrix(kIdentity, kBt709LumaWeights, m_satMatrix, saturation);
}

Quor2VideoLutInterface& Quor2ColorLuts::activeLook()
{
    // The choice is made per call: with a user 3D LUT the look transform receives the parameters,
    // otherwise the video LUT does, so values set before a LUT is installed stay with the video
    // LUT.
    return hasUser3dLut() ? static_cast<Quor2VideoLutInterface&>(*m_lookTransform) : *m_videoLut;
}

void Quor2ColorLuts::setToneMapParameters(double first, double second)
{
    activeLook().setBlackGammaAndKnee(first, second);
}

void Quor2ColorLuts::setVideoParameter(unsigned id, double value)
{
    // Hue-saturation knots of 5061 to 5066.
    static constexpr int kHueKnots[6] = {4, 5, 0, 1, 2, 3};
    Quor2VideoLutInterface& look = activeLook();
    if (id == 5040) {
        look.setChromaGain(value);
    } else if (id == 5051) {
        look.setMasterGamma(value);
    } else if (id >= 5061 && id <= 5066) {
        // Example: id 5063 is entry 2, which is knot 0, and id 5061 is knot 4.
        look.setHueSaturation(kHueKnots[id - 5061], value);
    } else if (id >= 5067 && id <= 5069) {
        // Ids 5067 to 5069 become channels 0 to 2; the gamma and black ranges map the same way.
        look.setVideoGain(static_cast<int>(id - 5067), value);
    } else if (id >= 5070 && id <= 5072) {
        look.setChannelGamma(static_cast<int>(id - 5070), value);
    } else if (id >= 5073 && id <= 5075) {
        look.setVideoBlack(static_cast<int>(id - 5073), value);
    } else {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown parameter");
    }
}

void Quor2ColorLuts::setUser3dLut(int mesh, const uint16_t* table, LutOrder order, int scale)
{
    // Example: mesh 33 copies 3 × 35937 = 107811 values; a mesh of 0 or less copies nothing, which
    // leaves no user LUT.
    const size_t count =
        mesh > 0 ? 3 * static_cast<size_t>(mesh) * static_cast<size_t>(mesh) * static_cast<size_t>(mesh) : 0;
    m_userLutTable.assign(table, table + count);
    m_userLutMesh = mesh;
    m_userLutOrder = order;
    m_userLutScale = scale;
}

void Quor2ColorLuts::resetUser3dLut()
{
    m_userLutTable.clear();
    m_userLutMesh = 0;
    m_userLutOrder = LutOrderInterleaved;
    m_userLutScale = 1;
}

void Quor2ColorLuts::getUser3dLutInfo(int& scale, int& mesh, LutOrder& order) const
{
    scale = m_userLutScale;
    mesh = m_userLutMesh;
    order = m_userLutOrder;
}

const LutFunc3D* Quor2ColorLuts::getUserLut3d()
{
    if (!hasUser3dLut()) {
        return nullptr;
    }
    // The Lut3D is created on first use and refilled from the stored copy on every call.
    if (!m_userLut) {
        m_userLut = std::make_unique<Lut3D>(0);
    }
    m_userLut->setTable(m_userLutMesh, std::span<const uint16_t>(m_userLutTable), m_userLutOrder, m_userLutScale);
    return m_userLut.get();
}

LutFunc3D* Quor2ColorLuts::buildChain(bool withCdl, bool toTarget, bool withLookTransform)
{
    // Because the chain is cleared first, a pointer returned by the previous request now describes
    // the new chain.
    m_chain.clear();
    if (withCdl) {
        m_cdlAdapter.setFromTriple(m_cdlTriple);
        m_chain.add(&m_cdlAdapter);
        m_saturationLut.setMatrix(m_satMatrix);
        m_chain.add(&m_saturationLut);
    }
    if (const LutFunc3D* user = getUserLut3d()) {
        m_chain.add(user);
        if (withLookTransform && m_lookTransform->isModified()) {
            m_chain.add(m_lookTransform.get());
        }
    } else {
        m_chain.add(m_videoLut.get());
    }
    if (toTarget && m_targetColorSpace != nullptr) {
        // A target named like colour space 0 needs no conversion.
        if (m_targetColorSpace->hasName(m_core->getColorSpace(0)->getName(), 0)) {
            return &m_chain;
        }
        if (m_targetColorSpace->hasName(m_core->getColorSpace(5)->getName(), 0) ||
            m_targetColorSpace->hasName(m_core->getColorSpace(6)->getName(), 0)) {
            // Targets named like colour spaces 5 and 6 return the legacy look in place of the
            // chain, whatever the flags.
            return m_legacyLook.get();
        }
        m_toColorSpace0.update(false);
        m_chain.add(&m_toColorSpace0);
    }
    return &m_chain;
}

LutFunc3D* Quor2ColorLuts::get3dLutFunc(unsigned nodeId)
{
    switch (nodeId) {
    // Node 10 is the look alone; 12 adds the target conversion; 13 adds the CDL and the
    // conversion; 14 adds the CDL only; 15 is the look without the look transform.
    case 10:
        return buildChain(false, false, true);
    case 12:
        return buildChain(false, true, true);
    case 13:
        return buildChain(true, true, true);
    case 14:
        return buildChain(true, false, true);
    case 15:
        return buildChain(false, false, false);
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown 3dlut node");
    }
}

void Quor2ColorLuts::fitGainOffset(double& gain, double& offset)
{
    const LutFunc3D* user = getUserLut3d();
    const LutFunc3D& function = user != nullptr ? *user : static_cast<const LutFunc3D&>(*m_videoLut);
    // The fit runs over the input range from the encoding black up to the Telu3 output for 1.0,
    // capped at 1, and aims at m_fitBlack and m_fitWhite.
    const double x0 = m_telu3->getParams().encodingBlack;
    const double x1 = std::min(1.0, m_telu3->evaluate(1.0));
    // The legacy look gets the same input range that the fit uses.
    m_legacyLook->setNormalizationInputRange(x0, x1);
    fitLut3dGainOffset(function, &gain, &offset, x0, x1, m_fitBlack, m_fitWhite);
    m_gainOffsetCdl.setSlope(gain);
    m_gainOffsetCdl.setOffset(offset);
}

LutFunc* Quor2ColorLuts::updateGreyCurve()
{
    const LutFunc3D* chain = buildChain(false, false, true);
    // Samples the node-10 chain at 33 grey inputs 0, 1/32, ..., 1 and keeps the green output: g =
    // 0.5 stores 32768 after rounding, and values outside [0, 1] clamp to 0 or 65535.
    for (int i = 0; i <= 32; ++i) {
        const double x = i / 32.0;
        double r = 0.0;
        double g = 0.0;
        double b = 0.0;
        chain->evaluate(&r, &g, &b, x, x, x);
        m_greyTable[i] = static_cast<uint16_t>(std::clamp(g * 65535.0 + 0.5, 0.0, 65535.0));
    }
    return m_greyCurve.get();
}

} // namespace camera_image_core
