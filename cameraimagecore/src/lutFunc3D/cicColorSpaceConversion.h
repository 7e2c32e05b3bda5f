#pragma once

#include "colorSpace/cicDisplayColorSpaceBase.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// Encoded RGB of one display to encoded RGB of another: decode with the source, convert the
// linear light with the source's conversion matrix towards the target, clamp to [0, 1], encode
// with the target. Neither display is owned.
class ColorSpaceConversion : public LutFunc3D {
public:
    // CicSignal 3 for a null display here and in the setters.
    ColorSpaceConversion(const DisplayColorSpaceBase* source, const DisplayColorSpaceBase* target);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    void setSource(const DisplayColorSpaceBase* source);
    void setTarget(const DisplayColorSpaceBase* target);
    bool isSameSpace() const;
    const DisplayColorSpaceBase* getSource() const { return m_source; }
    const DisplayColorSpaceBase* getTarget() const { return m_target; }

    // Linear source RGB to linear target RGB, row-major.
    const double* getMatrix() const { return m_matrix; }

private:
    void updateMatrix();

    const DisplayColorSpaceBase* m_source;
    const DisplayColorSpaceBase* m_target;
    double m_matrix[9] = {};
};

} // namespace camera_image_core
