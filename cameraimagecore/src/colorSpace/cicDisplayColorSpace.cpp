/*
 * Builds a display's transfer functions from its EOTF type and serves them as one-dimensional
 * curves and as three-channel decode and encode operations. The first constructor calls
 * buildTransferFunctions once, which fills whichever owned curves and adapters the type needs; the
 * gamma-table constructor fills only the approximate encoding through setGammaLut. The getters
 * choose between exact and approximate curves, while decode and encode delegate to the adapters
 * and throw when none were built.
 */
#include "colorSpace/cicDisplayColorSpace.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicSharedDisplayCurves.h"
#include "lutFunc3D/cicHLG2L.h"
#include "lutFunc3D/cicL2HLG.h"
#include "lutFunc3D/cicLutAdapter.h"

namespace camera_image_core {

DisplayColorSpace::DisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                                     const Chromaticity& blue, EotfType type, double gamma, const char* name)
    : DisplayColorSpaceBase(white, red, green, blue, name)
    , m_eotfType(type)
    , m_gamma(gamma)
{
    buildTransferFunctions();
}

DisplayColorSpace::DisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                                     const Chromaticity& blue, const LutFuncInv* gammaLut, const char* name)
    : DisplayColorSpaceBase(white, red, green, blue, name)
    , m_eotfType(EotfTypeGammaLut)
    , m_gamma(0.0)
{
    setGammaLut(gammaLut);
}

DisplayColorSpace::~DisplayColorSpace() = default;

void DisplayColorSpace::buildTransferFunctions()
{
    switch (m_eotfType) {
    case EotfTypeGamma:
        // Exact comparison with the float-widened constants: 2.2, or a double literal 2.4, gets no
        // approximate encoding.
        if (m_gamma == kGamma24) {
            m_approximateEncoding = std::make_unique<InverseLutFunc>(&sharedPfwl2725);
        } else if (m_gamma == kGamma26) {
            m_approximateEncoding = std::make_unique<InverseLutFunc>(&sharedPfwl30);
        }
        // Built first because the exact encoding and the decoder keep its pointer.
        m_powerFunction = std::make_unique<PowerFunc>(m_gamma);
        m_exactEncoding = std::make_unique<InverseLutFunc>(m_powerFunction.get());
        m_decoder = std::make_unique<LutAdapter>(m_powerFunction.get());
        m_encoder = std::make_unique<LutAdapter>(m_exactEncoding.get());
        return;
    case EotfTypeGammaLut:
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Use other constructor for this EOTF type");
    case EotfTypePq:
        m_approximateEncoding = std::make_unique<InverseLutFunc>(&sharedPfwl36);
        m_decoder = std::make_unique<LutAdapter>(&sharedInverseL2PQ);
        m_encoder = std::make_unique<LutAdapter>(&sharedL2PQ);
        return;
    case EotfTypeHlg: {
        m_approximateEncoding = std::make_unique<InverseLutFunc>(&sharedPfwl36);
        // Kept in a local so HLG2L can take its pointer before ownership moves into m_encoder;
        // m_decoder, declared after m_encoder, is destroyed first.
        auto encoder = std::make_unique<L2HLG>();
        m_decoder = std::make_unique<HLG2L>(encoder.get());
        m_encoder = std::move(encoder);
        return;
    }
    case EotfTypeTelu3:
    case EotfTypeTelu4:
        // Nothing is built: encoding functions are null and decode and encode throw.
        return;
    }
    // Reached only for a value outside the enumerators.
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown EOTF type");
}

void DisplayColorSpace::setGammaLut(const LutFuncInv* lut)
{
    if (lut == nullptr) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unhandled gamma lut");
    }
    m_gammaLut = lut;
    // On a display of another type this changes only the approximate encoding, since
    // getDecodingFunction reads the table only for type 2.
    m_approximateEncoding = std::make_unique<InverseLutFunc>(lut);
}

const LutFunc* DisplayColorSpace::getDecodingFunction(bool exact) const
{
    switch (m_eotfType) {
    case EotfTypeGamma:
        if (!exact && m_gamma == kGamma24) {
            return &sharedPfwl2725;
        }
        if (!exact && m_gamma == kGamma26) {
            return &sharedPfwl30;
        }
        return m_powerFunction.get();
    case EotfTypeGammaLut:
        return m_gammaLut;
    case EotfTypePq:
    case EotfTypeHlg:
        return &sharedPfwl36;
    case EotfTypeTelu3:
    case EotfTypeTelu4:
        break;
    }
    throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown EOTF type");
}

const LutFunc* DisplayColorSpace::getEncodingFunction(int /*channel*/, bool exact) const
{
    if (exact && m_eotfType == EotfTypeGamma) {
        return m_exactEncoding.get();
    }
    // PQ and HLG return the gamma-3.6 inverse even when exact is requested; the channel never
    // changes the result.
    return m_approximateEncoding.get();
}

void DisplayColorSpace::decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    if (!m_decoder) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Display colour space has no decoder");
    }
    m_decoder->evaluate(rOut, gOut, bOut, r, g, b);
}

void DisplayColorSpace::encode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    if (!m_encoder) {
        throw CicSignal(ErrorCodeNotSupportedByObject, CIC_LOCATION, "Display colour space has no encoder");
    }
    m_encoder->evaluate(rOut, gOut, bOut, r, g, b);
}

} // namespace camera_image_core
