#pragma once

#include "lutFunc/cicLutOrder.h"

#include <cstdint>

namespace camera_image_core {

// A function of an RGB triple to an RGB triple (identity in this base class).
class LutFunc3D {
public:
    LutFunc3D() = default;
    virtual ~LutFunc3D() = default;

    virtual void evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const;
    virtual void prepare();

    // A cube of count^3 RGB entries over the accumulated positions of [0, 1]; red is the
    // outermost axis, blue the innermost: grid point (ir, ig, ib) is entry (ir*count + ig)*count + ib.
    void sample(int count, double* out, LutOrder order) const;
    // As sample, each channel clamped to [0, 1], times maxValue, rounded. With halfResolution
    // and an odd count only the grid points with three even indices are evaluated; every other
    // point is the truncated midpoint of its neighbours with odd indices lowered and raised by
    // one. An even count has no such grid and is sampled at full resolution.
    void sampleToUint16(int count, uint16_t* out, LutOrder order, int maxValue, bool halfResolution) const;

private:
    void sampleHalfResolutionToUint16(int count, uint16_t* out, LutOrder order, int maxValue) const;
};

// The shared identity (its name is part of the library's interface, like identityLutFunc).
extern const LutFunc3D identityLutFunc3D; // NOLINT(readability-identifier-naming)

} // namespace camera_image_core
