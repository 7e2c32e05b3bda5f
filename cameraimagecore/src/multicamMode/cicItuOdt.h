#pragma once

#include "colorSpace/cicColorSpaces.h"
#include "lutFunc3D/cicColorSpaceConversion.h"
#include "lutFunc3D/cicLut3D.h"
#include "lutFunc3D/cicLutFunc3D.h"

#include <cstdint>

namespace camera_image_core::multicam_mode {

// The analytic output transform of the multi-camera mode: Telu4-encoded camera wide-gamut RGB
// to an SDR (BT.709 OETF), PQ (BT.2100 reference OOTF and ST 2084) or HLG display signal, with a
// gamut compression of out-of-range colours. Targets are ColorSpace ids 0, 1, 8, 14 (SDR), 5, 9,
// 15, 17 (PQ) and 6, 16 (HLG); 8 and 14 end in a conversion to the viewfinder's SDR space, 9 and
// 17 in the HDR viewfinder panel cube. Evaluated by one thread at a time (the panel cube caches).
class ItuOdt : public LutFunc3D {
public:
    ItuOdt();

    // 0 on success; 3 for an id that is not a target (nothing changes then).
    int setTarget(unsigned id);
    int getTarget() const { return m_target; }

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;

private:
    ColorSpaces m_colorSpaces;
    const DisplayColorSpace* m_source;
    ColorSpaceConversion m_panelSdrConversion;
    ColorSpaceConversion m_tftConversion;
    Lut3D m_panelCube;
    int32_t m_target = 100;
    double m_matrix[9] = {};
};

} // namespace camera_image_core::multicam_mode
