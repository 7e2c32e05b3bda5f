#pragma once

#include "lookAndTexture/cicQuor2LookCore.h"
#include "lutFunc/cicL2PQ.h"
#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicPfwl.h"
#include "lutFunc/cicQuor2ToneMapCurve.h"
#include "lutFunc/cicVideoCurve.h"
#include "lutFunc3D/cicL2HLG.h"
#include "math/cicCubicSpline.h"
#include "quor2/cicChromaLumaCurve.h"
#include "quor2/cicHueCurve.h"
#include "quor2/cicLumaCurve.h"
#include "quor2/cicQuor2VideoLutInterface.h"

#include <cstdint>

namespace camera_image_core {

// The first-generation video rendering of SDR, PQ and HLG outputs. SDR: chroma shaped by hue,
// chroma magnitude and luma, luma by the tone curve, then the gamma-2.4 decode, the matrix to the
// target primaries, the target's encoding and the per-channel video curves. HDR: chroma
// compressed for the target's reference white, luma by the HDR luma curve, then BT.2020 light
// limited to the peak and PQ- or HLG-encoded. The core (not owned) supplies the colour spaces 0,
// 5 and 6; the target is chosen by comparing its name with those of 5 (PQ) and 6 (HLG).
class Quor2VideoLut : public Quor2VideoLutInterface {
public:
    explicit Quor2VideoLut(const Quor2LookCore* core);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

    void setHueSaturation(int knot, double value) override;
    void setChromaGain(double gain) override;
    void setBlackGammaAndKnee(double blackGamma, double knee) override;
    void setVideoGamma(int channel, double gamma) override;
    void setVideoGain(int channel, double gain) override;
    void setVideoBlack(int channel, double black) override;
    void setColorSpace(const ColorSpaceInfo& target) override;

    // 100 or 200 cd/m2 (another value makes HDR evaluation signal 3 "Illegal value").
    void setReferenceWhite(double white);
    void setPeakLuminance(double peak);

    bool isPq() const { return m_pq != 0; }
    bool isHlg() const { return m_hlg != 0; }
    double getChromaScale() const { return m_chromaScale; }

private:
    void evaluateSdr(double* rOut, double* gOut, double* bOut, double r, double g, double b) const;
    void evaluateHdrLinear(double* rOut, double* gOut, double* bOut, double r, double g, double b) const;

    Quor2ToneMapCurve m_toneCurve;
    ChromaCurve m_chromaCurve;
    ChromaLumaCurve m_chromaLumaCurve;
    LumaCurve m_lumaCurve;
    VideoCurve m_videoCurves[3];
    double m_outputMatrix[9] = {};
    HueCurve m_hueCurve;
    double m_chromaScale = 1.0;
    const Pfwl* m_linearizer;
    const LutFunc* m_targetEncoder = nullptr;
    const Quor2LookCore* m_core;
    CubicSpline m_chromaCompression;
    uint8_t m_pq = 0;
    uint8_t m_hlg = 0;
    double m_referenceWhite = 100.0;
    double m_peakLuminance = 1000.0;
    L2PQ m_l2pq;
    L2HLG m_l2hlg;
};

} // namespace camera_image_core
