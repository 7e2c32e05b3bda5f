#pragma once

#include "lutFunc/cicQuor2ToneMapCurve.h"
#include "lutFunc/cicVideoCurve.h"
#include "quor2/cicHueCurve.h"
#include "quor2/cicQuor2VideoLutInterface.h"

#include <cstdint>

namespace camera_image_core {

// The first-generation video look: luma re-toned through the inverse reference tone curve and
// the adjustable one, chroma scaled by hue and gain in the target's Y'CbCr, then per-channel video
// curves. Remembers whether any look control changed since construction or reset.
class Quor2VideoLookTransform : public Quor2VideoLutInterface {
public:
    Quor2VideoLookTransform();

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    void setHueSaturation(int knot, double value) override;
    void setChromaGain(double gain) override;
    void setBlackGammaAndKnee(double blackGamma, double knee) override;
    void setVideoGamma(int channel, double gamma) override;
    void setVideoGain(int channel, double gain) override;
    void setVideoBlack(int channel, double black) override;
    // The target's R'G'B'-to-Y'CbCr matrix (4 decimals) and its inverse; not a look change.
    void setColorSpace(const ColorSpaceInfo& target) override;

    bool isModified() const { return m_modified != 0; }
    // Neutral tone curve, chroma gain 1 and hue curve; clears the modified flag.
    void reset();

private:
    Quor2ToneMapCurve m_toneCurve;
    Quor2InverseToneMapCurve m_inverseToneCurve;
    HueCurve m_hueCurve;
    double m_chromaGain = 1.0;
    VideoCurve m_videoCurves[3];
    uint8_t m_modified = 0;
    double m_forwardMatrix[9];
    double m_inverseMatrix[9];
};

} // namespace camera_image_core
