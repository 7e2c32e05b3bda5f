/*
 * Validates the sizes and scales that the LUT and matrix getters receive, and converts scaled
 * doubles to int32. A failed check throws a CicSignal that carries its error code rather than
 * returning one. The conversion clamps to the int32 range, so a result that does not fit cannot
 * overflow.
 */
#include "quor/cicCoreArgumentChecks.h"

#include <climits>
#include <cmath>

namespace camera_image_core {

namespace {

constexpr int kMinLutSize = 256;
constexpr int kMaxScale = 65535;
constexpr int kMin3dMesh = 3;
constexpr int kMax3dMesh = 65;

} // namespace

void checkLutSize(int size, int maxSize)
{
    if (size < kMinLutSize || size > maxSize) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "illegal size for LUT");
    }
}

void check3dMesh(int meshPoints)
{
    if (meshPoints < kMin3dMesh || meshPoints > kMax3dMesh) {
        throw CicSignal(ErrorCodeIllegalValue, CIC_LOCATION, "illegal size for 3DLUT");
    }
}

// Only the upper bound is checked: a scale of zero or below passes.
void checkScale(int scale)
{
    if (scale > kMaxScale) {
        throw CicSignal(ErrorCodeValueOutOfRange, CIC_LOCATION, "illegal value for scaling factor");
    }
}

int32_t roundHalfAwayToInt32(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(value);
    // The bound is exactly 2147483647.0 and rounded is a whole number, so this test catches every
    // value that does not fit, infinity included; for example 3e9 gives INT32_MAX.
    if (rounded >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    if (rounded <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(rounded);
}

} // namespace camera_image_core
