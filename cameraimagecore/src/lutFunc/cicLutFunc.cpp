/*
 * Provides the identity defaults of the curve classes and the samplers that tabulate any curve
 * through its virtual evaluate. Positions accumulate by adding a step to a running x; rounding,
 * clamping and step size come from the shared sampling helpers.
 */
#include "lutFunc/cicLutFunc.h"

#include "lutFunc/cicLutSampling.h"

namespace camera_image_core {

const LutFunc identityLutFunc{};
const LutFuncInv identityLutFuncInv{};

namespace {

constexpr int kEvenlySpacedEndCount = 4096;

} // namespace

double LutFunc::evaluate(double x) const
{
    return x;
}

void LutFunc::prepare() {}

void LutFunc::sample(int count, double* out) const
{
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (int i = 0; i < count; ++i, x += step) {
        out[i] = evaluate(x);
    }
}

void LutFunc::sampleToInt16(int count, uint16_t* out, int maxValue) const
{
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (int i = 0; i < count; ++i, x += step) {
        out[i] = static_cast<uint16_t>(quantiseSample(evaluate(x), maxValue));
    }
}

void LutFunc::sampleToInt16WithEnd(int count, uint16_t* out, int maxValue) const
{
    if (count <= 0) {
        return;
    }
    // Example: count 256 steps by 1/256, so entries 0 to 254 cover [0, 254/256] and the last entry
    // is forced to evaluate(1.0).
    const double step = count < kEvenlySpacedEndCount ? 1.0 / count : unitSampleStep(count);
    double x = 0.0;
    for (int i = 0; i < count - 1; ++i, x += step) {
        out[i] = static_cast<uint16_t>(quantiseSample(evaluate(x), maxValue));
    }
    out[count - 1] = static_cast<uint16_t>(quantiseSample(evaluate(1.0), maxValue));
}

void LutFunc::sampleCodeRange(int blackCode, int whiteCode, int codeRange, int count, double* out) const
{
    const double step = codeRangeStep(blackCode, whiteCode, codeRange, count);
    // Starts at the normalised position of code 0: blackCode 64 and whiteCode 940 give c =
    // -64/876, so codes under black are evaluated below 0 before clamping.
    double c = -static_cast<double>(blackCode) / (whiteCode - blackCode);
    for (int i = 0; i < count; ++i, c += step) {
        out[i] = clampUnit(evaluate(c));
    }
}

void LutFunc::sampleCodeRangeToInt(int blackCode, int whiteCode, int codeRange, int count, int32_t* out,
                                   int maxValue) const
{
    const double step = codeRangeStep(blackCode, whiteCode, codeRange, count);
    double c = -static_cast<double>(blackCode) / (whiteCode - blackCode);
    for (int i = 0; i < count; ++i, c += step) {
        out[i] = quantiseSample(evaluate(c), maxValue);
    }
}

double LutFunc::evaluateCodeValue(int blackCode, int whiteCode, double code) const
{
    return clampUnit(evaluate((code - blackCode) / (whiteCode - blackCode)));
}

double LutFunc::codeRangeStep(int blackCode, int whiteCode, int codeRange, int count)
{
    // Converts one table step into normalised units: the unit step times codeRange is a code
    // distance, divided by the black-to-white span.
    return unitSampleStep(count) * codeRange / (whiteCode - blackCode);
}

double LutFuncInv::inverse(double y) const
{
    return y;
}

void LutFuncInv::sampleInverseToInt(int offset, unsigned count, int32_t* out, int scale) const
{
    const double step = unitSampleStep(count);
    double x = 0.0;
    for (unsigned i = 0; i < count; ++i, x += step) {
        out[i] = roundHalfUpToInt32(inverse(x) * scale + offset);
    }
}

} // namespace camera_image_core
