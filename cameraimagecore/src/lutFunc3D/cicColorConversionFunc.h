#pragma once

#include "colorSpace/cicColorSpaceInfo.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// Encoded RGB of one colour-space description to encoded RGB of another: the source's decoding
// function per channel, the source's conversion matrix towards the target clamped to [0, 1], and
// the target's encoding function per channel. The identity until update() fetches matrix and
// functions. Neither colour space is owned.
class ColorConversionFunc : public LutFunc3D {
public:
    // CicSignal 3 for a null colour space here and in the setters.
    ColorConversionFunc(const SrcColorSpaceInfo* source, const ColorSpaceInfo* target);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // Both take effect at the next update().
    void setSource(const SrcColorSpaceInfo* source);
    void setTarget(const ColorSpaceInfo* target);
    // Fetches the conversion matrix and the decoding and encoding functions (exact selects the
    // exact curves). CicSignal 3 when a colour space offers no function for the choice; the
    // previous matrix and functions then stay.
    void update(bool exact);
    bool isSameSpace() const;

private:
    const SrcColorSpaceInfo* m_source;
    const ColorSpaceInfo* m_target;
    double m_matrix[9];
    const LutFunc* m_decoder;
    const LutFunc* m_encoder[3];
};

} // namespace camera_image_core
