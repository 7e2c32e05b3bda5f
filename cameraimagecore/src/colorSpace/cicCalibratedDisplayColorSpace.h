#pragma once

#include "colorSpace/cicDisplayCalibration.h"
#include "colorSpace/cicDisplayColorSpace.h"
#include "lutFunc/cicLinearInterpolator.h"
#include "lutFunc/cicLutComposite.h"
#include "lutFunc/cicPiecewiseLinearCurve.h"
#include "lutFunc3D/cicLutAdapter.h"

#include <cstdint>
#include <memory>

namespace camera_image_core {

// A display colour space whose RGB-to-XYZ matrix and per-channel transfer curves come from one
// luminance level of a panel's V3 calibration, so that conversions into it use the panel's own
// matrix and curves. Encoding maps a normalised signal x to outputCurve(x * inputMaximum) /
// outputMaximum per channel; decoding maps back. The calibration is always a private copy.
class CalibratedDisplayColorSpace : public DisplayColorSpaceBase {
public:
    static constexpr int kLevelCount = DisplayCalibrationV3::kLevelCount;

    // Peak 100 cd/m^2, no calibration, level 0, identity matrix and curves. The EOTF type and
    // gamma are accepted for symmetry with DisplayColorSpace; the calibration replaces them.
    CalibratedDisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                                const Chromaticity& blue, EotfType type, double gamma, const char* name);
    // As above; the gamma table is not used.
    CalibratedDisplayColorSpace(const Chromaticity& white, const Chromaticity& red, const Chromaticity& green,
                                const Chromaticity& blue, const LutFuncInv* gammaTable, const char* name);
    ~CalibratedDisplayColorSpace() override;

    // The red decode curve, whatever the flag.
    const LutFunc* getDecodingFunction(bool exact) const override;
    // The channel's encode curve, whatever the flag; CicSignal 3 for a channel outside 0 to 2.
    const LutFunc* getEncodingFunction(int channel, bool exact) const override;
    void getRgbToXyzMatrix(double* out) const override;
    bool isHdr() const override { return m_hdr; }
    // CicSignal 6 before a calibration has been accepted.
    void decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void encode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    // Accepts a V3 record at the selected level. CicSignal 3 "Unknown calibration data type" for
    // anything else (no calibration is reported afterwards); CicSignal 3 for curves of more than
    // 21 or no points or a maximum of 0, with nothing changed; CicSignal 3 "Non invertible
    // matrix!" when the selected level's matrix is singular: the matrix is taken, its inverse
    // becomes the identity, and the previous calibration and curves stay.
    void setCalibration(const DisplayCalibration* calibration);
    // The accepted copy; null without one.
    const DisplayCalibration* getCalibration() const;
    // Selects level 0 to 3. CicSignal 6 without calibration, 3 for another index. With a singular
    // matrix the level and matrix are taken, the inverse becomes the identity, CicSignal 3 is
    // thrown and the curves stay those of the previous level.
    void setLuminanceLevel(int index);
    int getLuminanceLevel() const { return m_levelIndex; }
    int getNominalLuminance() const { return kNominalLuminance[m_levelIndex]; }
    void setHdr(bool hdr) { m_hdr = hdr; }
    void getInverseRgbToXyzMatrix(double* out) const;

    std::shared_ptr<const LutFuncGain> getEncodeCurve() const { return m_encodeCurves[0]; }
    std::shared_ptr<const LutFuncGain> getDecodeCurve() const { return m_decodeCurves[0]; }

private:
    static constexpr int32_t kNoCalibration = 999;
    static constexpr int32_t kNominalLuminance[kLevelCount] = {100, 200, 300, 500};

    // The curve functions of one level, built before any of them is installed.
    struct LevelCurves {
        std::unique_ptr<LinearInterpolator> encode[3];
        std::unique_ptr<PiecewiseLinearCurve> decode[3];
        std::unique_ptr<LutAdapter> encoder;
        std::unique_ptr<LutAdapter> decoder;
    };

    LevelCurves buildCurves(const DisplayCalibrationV3& calibration, int levelIndex) const;
    void installCurves(LevelCurves&& curves) noexcept;
    void setMatrix(const double* matrix);

    std::unique_ptr<DisplayCalibrationV3> m_calibration;
    int32_t m_calibrationType = kNoCalibration;
    int32_t m_levelIndex = 0;
    bool m_hdr = false;
    std::shared_ptr<LutFuncGain> m_encodeCurves[3];
    std::shared_ptr<LutFuncGain> m_decodeCurves[3];
    LevelCurves m_curves;
    double m_matrix[9];
    double m_inverseMatrix[9];
};

} // namespace camera_image_core
