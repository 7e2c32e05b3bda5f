/*
 * Evaluates a chain of RGB stages channel by channel. Each stage is called three times per input,
 * once with each channel's running value, and only the matching output is kept, so the channels
 * never mix.
 */
#include "lutFunc/cicLutFuncRgbList.h"

namespace camera_image_core {

namespace {

// Room for the longest chain the image cores build without reallocating.
constexpr size_t kInitialStageCapacity = 10;

} // namespace

LutFuncRgbList::LutFuncRgbList()
{
    m_stages.reserve(kInitialStageCapacity);
}

void LutFuncRgbList::evaluate(double* r, double* g, double* b, double x) const
{
    double rgb[3] = {x, x, x};
    for (const LutFuncRgb* stage : m_stages) {
        double unused[2];
        stage->evaluate(&rgb[0], &unused[0], &unused[1], rgb[0]);
        stage->evaluate(&unused[0], &rgb[1], &unused[1], rgb[1]);
        stage->evaluate(&unused[0], &unused[1], &rgb[2], rgb[2]);
    }
    *r = rgb[0];
    *g = rgb[1];
    *b = rgb[2];
}

void LutFuncRgbList::prepare() {}

} // namespace camera_image_core
