#pragma once

#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc/cicInverseLutFunc.h"
#include "lutFunc/cicPowerFunc.h"
#include "lutFunc3D/cicLutFunc3D.h"

#include <cstdint>
#include <memory>

namespace camera_image_core {

// How a display's transfer functions are built.
enum EotfType : int32_t {
    EotfTypeGamma = 1,
    EotfTypeGammaLut = 2, // a caller-given gamma table
    EotfTypePq = 3,       // SMPTE ST 2084
    EotfTypeHlg = 4,      // BT.2100 hybrid log-gamma
    EotfTypeTelu3 = 5,
    EotfTypeTelu4 = 6,
};

// A display colour space whose transfer functions follow from an EOTF type. Gammas 2.4 and 2.6
// (as single-precision constants) also offer the power curves with a linear segment as their
// approximate decode and encode; PQ and HLG displays approximate theirs with the gamma-3.6 one.
// The log types (5, 6) and the gamma-table display carry no decoder or encoder.
class DisplayColorSpace : public DisplayColorSpaceBase {
public:
    static constexpr double kGamma24 = static_cast<double>(2.4F);
    static constexpr double kGamma26 = static_cast<double>(2.6F);

    // CicSignal 18 for type 2 (it has its own constructor), 3 for a type outside 1 to 6.
    DisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                      const Chromaticity& blue, EotfType type, double gamma, const char* name);
    // Type 2 around a gamma table (not owned); CicSignal 3 for a null table.
    DisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                      const Chromaticity& blue, const LutFuncInv* gammaLut, const char* name);
    ~DisplayColorSpace() override;

    // CicSignal 3 for the log types.
    const LutFunc* getDecodingFunction(bool exact) const override;
    // Null without exact for a gamma other than 2.4 and 2.6, and for the log types.
    const LutFunc* getEncodingFunction(int channel, bool exact) const override;
    // CicSignal 18 for a display without decoder or encoder (log types, gamma table).
    void decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void encode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    // Makes lut (not owned) the decode and its inverse the approximate encoding; CicSignal 3 for null.
    void setGammaLut(const LutFuncInv* lut);

    EotfType getEotfType() const { return m_eotfType; }
    double getGamma() const { return m_gamma; }

private:
    void buildTransferFunctions();

    EotfType m_eotfType;
    double m_gamma;
    std::unique_ptr<InverseLutFunc> m_approximateEncoding;
    std::unique_ptr<InverseLutFunc> m_exactEncoding;
    const LutFuncInv* m_gammaLut = nullptr;
    std::unique_ptr<PowerFunc> m_powerFunction;
    std::unique_ptr<LutFunc3D> m_encoder;
    std::unique_ptr<LutFunc3D> m_decoder;
};

} // namespace camera_image_core
