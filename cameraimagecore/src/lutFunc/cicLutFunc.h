#pragma once

#include <cstdint>

namespace camera_image_core {

// A function of one value, the base of every curve of the library (identity in this base class).
// Function objects compute in double precision; tabulation goes through the samplers below,
// which place count samples at the accumulated positions 0, 1/(count - 1), ... over [0, 1].
class LutFunc {
public:
    LutFunc() = default;
    virtual ~LutFunc() = default;

    virtual double evaluate(double x) const;
    virtual void prepare();

    // out[i] = evaluate(x_i); nothing for count <= 0.
    void sample(int count, double* out) const;
    // out[i] = evaluate(x_i) clamped to [0, 1], times maxValue, rounded.
    void sampleToInt16(int count, uint16_t* out, int maxValue) const;
    // Below 4096 entries the positions step by 1/count; from 4096 on by 1/(count - 1). The last
    // entry is always the value at 1.0.
    void sampleToInt16WithEnd(int count, uint16_t* out, int maxValue) const;
    // Entry i stands for the code i * codeRange / (count - 1) of a signal running from blackCode
    // (0.0) to whiteCode (1.0); the results are clamped to [0, 1].
    void sampleCodeRange(int blackCode, int whiteCode, int codeRange, int count, double* out) const;
    // As sampleCodeRange, quantised to [0, maxValue].
    void sampleCodeRangeToInt(int blackCode, int whiteCode, int codeRange, int count, int32_t* out, int maxValue) const;
    // clamp01(evaluate((code - blackCode) / (whiteCode - blackCode))).
    double evaluateCodeValue(int blackCode, int whiteCode, double code) const;
    // Normalised distance between two neighbouring entries of a code-range table.
    static double codeRangeStep(int blackCode, int whiteCode, int codeRange, int count);
};

// A LutFunc that can be inverted (identity both ways in this base class).
class LutFuncInv : public LutFunc {
public:
    virtual double inverse(double y) const;

    // out[i] = inverse(x_i) * scale + offset rounded half up; 0 when negative or NaN, INT32_MAX
    // when too large for an int32.
    void sampleInverseToInt(int offset, unsigned count, int32_t* out, int scale) const;
};

// Shared identity functions; composites default their members to them. Never freed before exit.
// Their names are part of the library's interface.
extern const LutFunc identityLutFunc;       // NOLINT(readability-identifier-naming)
extern const LutFuncInv identityLutFuncInv; // NOLINT(readability-identifier-naming)

} // namespace camera_image_core
