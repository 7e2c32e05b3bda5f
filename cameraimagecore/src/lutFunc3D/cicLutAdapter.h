#pragma once

#include "lutFunc/cicLutFunc.h"
#include "lutFunc/cicLutFuncRgb.h"
#include "lutFunc3D/cicLutFunc3D.h"

namespace camera_image_core {

// One curve per channel: each output is its channel's function of that channel's input. The
// functions are not owned.
class LutAdapter : public LutFunc3D {
public:
    // The shared identity on all three channels.
    LutAdapter();
    LutAdapter(const LutFunc* red, const LutFunc* green, const LutFunc* blue);
    // The same function on all three channels.
    explicit LutAdapter(const LutFunc* function);
    explicit LutAdapter(const LutFuncTriple& triple);

    void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const override;
    void prepare() override;

    // The triple's functions 0, 1 and 2 become red, green and blue.
    void setFromTriple(const LutFuncTriple& triple);
    void setFunctions(const LutFunc* red, const LutFunc* green, const LutFunc* blue);
    // index 0 red, 1 green, 2 blue; other indices are ignored.
    void setFunction(int index, const LutFunc* function);
    // The channel's function; null for an index outside 0 to 2.
    const LutFunc* getFunction(int index) const;

private:
    const LutFunc* m_functions[3];
};

} // namespace camera_image_core
