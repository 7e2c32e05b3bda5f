/*
 * Turns one luminance level of a V3 display calibration into this colour space's matrix and
 * per-channel encode and decode curves. Six gain wrappers are created once in the constructor and
 * handed out as shared pointers; installing a calibration or level repoints them at the
 * interpolators held in m_curves. The destructor points them back at the identity. setCalibration
 * and setLuminanceLevel set the matrix first (it may throw), then build the new curves aside and
 * install them only at the end through a step that cannot throw. encode and decode go through
 * LutAdapters over the same wrappers.
 */
#include "colorSpace/cicCalibratedDisplayColorSpace.h"

#include "error/cicExceptions.h"
#include "math/cicMatrix3x3.h"

#include <vector>

namespace camera_image_core {

namespace {

// Used both for a missing calibration record and for curves never installed.
void requireCalibration(const void* calibrated)
{
    if (calibrated == nullptr) {
        throw CicSignal(ErrorCodeDataMissing, CIC_LOCATION, "No calibration data available!");
    }
}

// The curves read pointCount entries of 21-entry tables and divide by both maxima.
void validateCurveShape(const DisplayCalibrationV3& calibration)
{
    // pointCount must lie in 1 .. kPointCapacity and both maxima must be positive, since each is
    // used as a divisor.
    if (calibration.pointCount < 1 || calibration.pointCount > DisplayCalibrationLevel::kPointCapacity ||
        calibration.inputMaximum <= 0 || calibration.outputMaximum <= 0) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Invalid calibration curve size or range");
    }
}

// Swaps the axes of the calibration points: output codes become the knots and input codes the
// values, e.g. with maxima 1023 and 255 the point (512, 128) gives knot 0.502 and value 0.5005.
std::unique_ptr<PiecewiseLinearCurve> inverseCurve(const uint16_t* input, const uint8_t* output,
                                                   const DisplayCalibrationV3& calibration)
{
    std::vector<double> knots(calibration.pointCount);
    std::vector<double> values(calibration.pointCount);
    for (int i = 0; i < calibration.pointCount; ++i) {
        knots[i] = static_cast<double>(output[i]) / calibration.outputMaximum;
        values[i] = static_cast<double>(input[i]) / calibration.inputMaximum;
    }
    return std::make_unique<PiecewiseLinearCurve>(std::move(knots), std::move(values));
}

} // namespace

CalibratedDisplayColorSpace::CalibratedDisplayColorSpace(const Chromaticity& white, const Chromaticity& red,
                                                         const Chromaticity& green, const Chromaticity& blue,
                                                         EotfType /*type*/, double /*gamma*/, const char* name)
    : DisplayColorSpaceBase(white, red, green, blue, name)
{
    // Each wrapper starts with a default function until a calibration is installed.
    for (int c = 0; c < 3; ++c) {
        m_encodeCurves[c] = std::make_shared<LutFuncGain>();
        m_decodeCurves[c] = std::make_shared<LutFuncGain>();
    }
    copyMatrix3x3(kIdentityMatrix3x3, m_matrix);
    copyMatrix3x3(kIdentityMatrix3x3, m_inverseMatrix);
}

CalibratedDisplayColorSpace::CalibratedDisplayColorSpace(const Chromaticity& white, const Chromaticity& red,
                                                         const Chromaticity& green, const Chromaticity& blue,
                                                         const LutFuncInv* /*gammaTable*/, const char* name)
    : CalibratedDisplayColorSpace(white, red, green, blue, EotfTypeGammaLut, 0.0, name)
{
}

CalibratedDisplayColorSpace::~CalibratedDisplayColorSpace()
{
    // The curves are shared and may outlive this display; they must not keep reading the
    // interpolators freed with it.
    for (int c = 0; c < 3; ++c) {
        m_encodeCurves[c]->setFunction(&identityLutFunc);
        m_decodeCurves[c]->setFunction(&identityLutFunc);
    }
}

const LutFunc* CalibratedDisplayColorSpace::getDecodingFunction(bool /*exact*/) const
{
    // Only the red channel's decode curve is returned.
    return m_decodeCurves[0].get();
}

const LutFunc* CalibratedDisplayColorSpace::getEncodingFunction(int channel, bool /*exact*/) const
{
    if (channel < 0 || channel > 2) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal colour channel");
    }
    return m_encodeCurves[channel].get();
}

void CalibratedDisplayColorSpace::getRgbToXyzMatrix(double* out) const
{
    copyMatrix3x3(m_matrix, out);
}

void CalibratedDisplayColorSpace::getInverseRgbToXyzMatrix(double* out) const
{
    copyMatrix3x3(m_inverseMatrix, out);
}

void CalibratedDisplayColorSpace::decode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    // The decoder exists only after a calibration has been installed, so this throws before that.
    requireCalibration(m_curves.decoder.get());
    m_curves.decoder->evaluate(rOut, gOut, bOut, r, g, b);
}

void CalibratedDisplayColorSpace::encode(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    requireCalibration(m_curves.encoder.get());
    m_curves.encoder->evaluate(rOut, gOut, bOut, r, g, b);
}

void CalibratedDisplayColorSpace::setCalibration(const DisplayCalibration* calibration)
{
    const auto* v3 = dynamic_cast<const DisplayCalibrationV3*>(calibration);
    // A record that is V3 by type but carries another dataType tag is refused as well.
    if (v3 == nullptr || v3->dataType != DisplayCalibrationTypeV3) {
        // Cleared before throwing, so getCalibration reports none even though m_calibration keeps
        // the previous record.
        m_calibrationType = kNoCalibration;
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Unknown calibration data type");
    }
    validateCurveShape(*v3);
    // Curves are built from this copy, which is then kept, not from the caller's record.
    auto copy = std::make_unique<DisplayCalibrationV3>(*v3);
    // A singular matrix is refused before the copy replaces the one the current curves read.
    setMatrix(copy->levels[m_levelIndex].matrix);
    LevelCurves curves = buildCurves(*copy, m_levelIndex);
    // Committed only after buildCurves has succeeded; installCurves cannot throw, so the record
    // and curves change together.
    m_calibration = std::move(copy);
    installCurves(std::move(curves));
    m_calibrationType = DisplayCalibrationTypeV3;
}

const DisplayCalibration* CalibratedDisplayColorSpace::getCalibration() const
{
    return m_calibrationType == DisplayCalibrationTypeV3 ? m_calibration.get() : nullptr;
}

void CalibratedDisplayColorSpace::setLuminanceLevel(int index)
{
    requireCalibration(m_calibration.get());
    // The unsigned cast rejects negative indices as well, e.g. -1 becomes a value far above
    // kLevelCount.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kLevelCount)) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Illegal luminance value!");
    }
    // Set before setMatrix, so a singular matrix leaves the new level selected with the old
    // curves.
    m_levelIndex = index;
    setMatrix(m_calibration->levels[index].matrix);
    installCurves(buildCurves(*m_calibration, index));
}

void CalibratedDisplayColorSpace::setMatrix(const double* matrix)
{
    copyMatrix3x3(matrix, m_matrix);
    bool invertible = false;
    // The matrix is stored before the inverse is tried, so a singular one is kept.
    invertMatrix3x3(m_matrix, m_inverseMatrix, &invertible);
    if (!invertible) {
        copyMatrix3x3(kIdentityMatrix3x3, m_inverseMatrix);
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "Non invertible matrix!");
    }
}

CalibratedDisplayColorSpace::LevelCurves
CalibratedDisplayColorSpace::buildCurves(const DisplayCalibrationV3& calibration, int levelIndex) const
{
    const DisplayCalibrationLevel& level = calibration.levels[levelIndex];
    const uint16_t* inputs[3] = {level.redInput, level.greenInput, level.blueInput};
    const uint8_t* outputs[3] = {level.redOutput, level.greenOutput, level.blueOutput};
    LevelCurves curves;
    for (int c = 0; c < 3; ++c) {
        // The encode curves and the inverse decode curves come from the same point arrays, so the
        // two are mirror images.
        curves.encode[c] = std::make_unique<LinearInterpolator>(inputs[c], outputs[c], calibration.inputMaximum,
                                                                calibration.outputMaximum, calibration.pointCount);
        curves.decode[c] = inverseCurve(inputs[c], outputs[c], calibration);
    }
    // The adapters wrap the shared gain wrappers rather than the new interpolators, so they follow
    // whatever installCurves points the wrappers at.
    curves.encoder =
        std::make_unique<LutAdapter>(m_encodeCurves[0].get(), m_encodeCurves[1].get(), m_encodeCurves[2].get());
    curves.decoder =
        std::make_unique<LutAdapter>(m_decodeCurves[0].get(), m_decodeCurves[1].get(), m_decodeCurves[2].get());
    return curves;
}

void CalibratedDisplayColorSpace::installCurves(LevelCurves&& curves) noexcept
{
    // Replacing m_curves frees the previous interpolators before the wrappers are repointed to the
    // new ones.
    m_curves = std::move(curves);
    for (int c = 0; c < 3; ++c) {
        m_encodeCurves[c]->setFunction(m_curves.encode[c].get());
        // The gain goes back to 1.0 on every install.
        m_encodeCurves[c]->setGain(1.0);
        m_decodeCurves[c]->setFunction(m_curves.decode[c].get());
        m_decodeCurves[c]->setGain(1.0);
    }
}

} // namespace camera_image_core
