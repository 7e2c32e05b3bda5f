#pragma once

#include "lutFunc/cicLutFuncRgb.h"

#include <vector>

namespace camera_image_core {

// A chain of RGB functions in which every channel runs through its own chain: the red output of
// a stage feeds the next stage's red input, and so on. With no stages the input is returned on
// all three channels. The stages are not owned.
class LutFuncRgbList : public LutFuncRgb {
public:
    LutFuncRgbList();

    void evaluate(double* r, double* g, double* b, double x) const override;
    void prepare() override;

    void clear() { m_stages.clear(); }
    void add(const LutFuncRgb* stage) { m_stages.push_back(stage); }

private:
    std::vector<const LutFuncRgb*> m_stages;
};

} // namespace camera_image_core
