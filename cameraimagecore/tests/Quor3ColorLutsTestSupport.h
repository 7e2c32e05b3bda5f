#pragma once

#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc3D/cicLutFunc3D.h"
#include "quor3/cicQuor3ColorLuts.h"

#include <string>
#include <vector>

namespace TestSupport {

// A recognisable stage: out = gain[c] * in + offset on every channel c.
class MarkerStage : public camera_image_core::LutFunc3D {
public:
    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override
    {
        *rOut = gain[0] * r + offset;
        *gOut = gain[1] * g + offset;
        *bOut = gain[2] * b + offset;
    }

    double gain[3] = {1.0, 1.0, 1.0};
    double offset = 0.0;
};

// The colour-LUT slots with renderings that append marker stages: appendDrt appends drtStages
// copies of drtMarker and records its arguments, the fallback and the viewfinder rendering append
// their own markers.
class MarkerColorLuts : public camera_image_core::Quor3ColorLuts {
public:
    using Quor3ColorLuts::Quor3ColorLuts;

    void appendDrt(const camera_image_core::DisplayColorSpaceBase* colorSpace, unsigned branch) override;
    void appendDisplayFallback() override { appendStage(&fallbackMarker); }
    void appendEvfDrt(const camera_image_core::DisplayColorSpaceBase* colorSpace, unsigned branch) override;

    MarkerStage drtMarker;
    MarkerStage fallbackMarker;
    MarkerStage evfMarker;
    int drtStages = 1;
    const camera_image_core::DisplayColorSpaceBase* lastColorSpace = nullptr;
    unsigned lastBranch = 99;
};

// Only the mandatory rendering: the fallback and the viewfinder rendering keep the base's refusal.
class BareColorLuts : public camera_image_core::Quor3ColorLuts {
public:
    using Quor3ColorLuts::Quor3ColorLuts;

    void appendDrt(const camera_image_core::DisplayColorSpaceBase* /*colorSpace*/, unsigned /*branch*/) override
    {
        appendStage(&drtMarker);
    }

    MarkerStage drtMarker;
};

// Names the stages of a chain built by luts: "unshaper", "cdl", "saturation", "log2log", "sdr",
// "hdr", "drt", "fallback", "evf", "knee", "mcc", "conversion <source> -> <target>" (names of the
// colour spaces) or "gamma conversion <source> -> <target>"; "?" for anything else.
std::vector<std::string> describeChain(const camera_image_core::LutFunc3D* chain, MarkerColorLuts& luts,
                                       const camera_image_core::LutFunc3D* knee = nullptr,
                                       const camera_image_core::LutFunc3D* mcc = nullptr);

} // namespace TestSupport
