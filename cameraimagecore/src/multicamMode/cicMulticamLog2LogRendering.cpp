/*
 * Applies the broadcast-camera controls to one Telu4 code value per channel, in a fixed order. The
 * order is white gain in linear light, then CDL slope and offset with lift folded in, CDL power,
 * pedestal, black gamma and knee, with clamps to [0, 1] between stages. Pedestal and black gamma
 * work on codes normalised so that linear black is 0, and convert back with toCode. evaluate reads
 * the derived arrays, so updateDerived must run after any master or channel member changes.
 * setCdlParameter writes the CDL arrays directly.
 */
#include "multicamMode/cicMulticamLog2LogRendering.h"

#include "error/cicExceptions.h"
#include "lutFunc/cicTelu4.h"

#include <algorithm>
#include <cmath>

namespace camera_image_core::multicam_mode {

namespace {

// The Telu4 code of linear 0 and the code span above it.
constexpr double kBlackCode = 0.09286412512218964;
// The two constants sum to 1, so normalise maps code 1 to 1.
constexpr double kCodeSpan = 0.9071358748778103;

double normalise(double code)
{
    // Codes below black become negative; code 0 maps to about −0.1024.
    return (code - kBlackCode) / kCodeSpan;
}

double toCode(double normalised)
{
    return std::clamp(normalised * kCodeSpan + kBlackCode, 0.0, 1.0);
}

} // namespace

void MulticamLog2LogRendering::setCdlParameter(unsigned id, double value)
{
    // For 3001, 3001 % 10 − 1 = 0, which is red. A last digit of 0 wraps the unsigned subtraction,
    // so channel > 2 rejects it, as it does digits 4 to 9.
    const unsigned channel = id % 10 - 1;
    if (channel > 2 || id < 3001 || id > 3023) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown CDL parameter.");
    }
    // id / 10 selects the array; e.g. 3012 / 10 = 301 selects the green slope.
    switch (id / 10) {
    case 300:
        cdlOffset[channel] = value;
        return;
    case 301:
        cdlSlope[channel] = value;
        return;
    case 302:
        cdlPower[channel] = value;
        return;
    default:
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown CDL parameter.");
    }
}

void MulticamLog2LogRendering::updateDerived()
{
    for (int c = 0; c < 3; ++c) {
        // Gains are in stops; master 1 with channel −1 gives 2^0 = 1.
        whiteGain[c] = std::exp2(whiteMasterGain + whiteChannelGain[c]);
        effectivePedestal[c] = pedestalMaster + pedestal[c];
        effectiveBlackGamma[c] = blackGammaMaster + blackGamma[c];
        effectiveLift[c] = liftMaster + lift[c];
    }
}

void MulticamLog2LogRendering::evaluate(double* r, double* g, double* b, double x) const
{
    *r = applyChannel(0, x);
    *g = applyChannel(1, x);
    *b = applyChannel(2, x);
}

double MulticamLog2LogRendering::applyChannel(int channel, double x) const
{
    // The gain acts on linear light, so the code is decoded, multiplied and re-encoded.
    double v = std::clamp(telu4Encode(telu4Decode(x) * whiteGain[channel]), 0.0, 1.0);
    // Lift moves part of the slope into the offset. With lift 0.1 the line is (slope − 0.1)·v +
    // offset + 0.1: v = 1 keeps its value while v = 0 rises by 0.1. The slope never goes negative.
    const double slope = std::max(0.0, cdlSlope[channel] - effectiveLift[channel]);
    const double offset = cdlOffset[channel] + effectiveLift[channel];
    // The clamp keeps the base of pow non-negative.
    v = std::pow(std::clamp(slope * v + offset, 0.0, 1.0), cdlPower[channel]);
    v = applyPedestal(v, effectivePedestal[channel]);
    v = applyBlackGamma(v, effectiveBlackGamma[channel]);
    return std::clamp(applyKnee(v), 0.0, 1.0);
}

// A cubic lift (or lowering) of black that rejoins the identity with slope 1 at the breakpoint.
double MulticamLog2LogRendering::applyPedestal(double code, double amount) const
{
    // The default breakpoint 0.2784 normalises to about 0.2045, inside the [0.2, 0.5] clamp.
    const double breakpoint = std::clamp(normalise(pedestalBreakpoint), 0.2, 0.5);
    // An amount of ±1 becomes a shift of ±0.1 in normalised units.
    const double d = std::clamp(amount, -1.0, 1.0) / 10.0;
    double s = 0.0;
    double a3 = 0.0;
    double a2 = 0.0;
    double a1 = 0.0;
    double a0 = 0.0;
    if (d >= 0.0) {
        // This cubic starts at (0, d) with slope s and meets the identity at the breakpoint with
        // value b and slope 1. With d = 0, ratio = 1, s = 1 and a3 = a2 = 0, which is the
        // identity.
        const double ratio = (breakpoint - d) / breakpoint;
        s = ratio * ratio;
        a3 = (s + 1.0 - 2.0 * ratio) / (breakpoint * breakpoint);
        a2 = (1.0 - s) / (2.0 * breakpoint) - 1.5 * breakpoint * a3;
        a1 = s;
        a0 = d;
    } else {
        const double q = -d;
        const double ratio = breakpoint / (breakpoint - q);
        s = ratio * ratio;
        a3 = (s + 1.0 - 2.0 * ratio) / ((q - breakpoint) * (q - breakpoint));
        a2 = (1.0 - s) / (2.0 * (breakpoint - q)) - 1.5 * (q + breakpoint) * a3;
        a1 = s - 3.0 * q * q * a3 - 2.0 * q * a2;
        // This a0 makes the cubic pass through (q, 0), so normalised q maps to black.
        a0 = -(q * q * q * a3 + q * q * a2 + q * a1);
    }
    // Codes above 1 return 1 directly, without going through toCode.
    if (code > 1.0) {
        return 1.0;
    }
    // Negative codes are treated as code 0, about −0.1024 normalised, which falls on the linear
    // branch below.
    const double n = code < 0.0 ? normalise(0.0) : normalise(code);
    double result = n;
    if (n > 0.0 && n <= breakpoint) {
        result = ((a3 * n + a2) * n + a1) * n + a0;
    } else if (n <= 0.0) {
        // Below normalised 0 the curve continues linearly with slope s: through (0, d) for a lift,
        // or with intercept a0 otherwise.
        result = s * n + (d > 0.0 ? d : a0);
    }
    return toCode(result);
}

// A power curve on the normalised code below the breakpoint that joins the identity through a cubic.
double MulticamLog2LogRendering::applyBlackGamma(double code, double amount) const
{
    double breakpoint = normalise(blackGammaBreakpoint);
    // The replacement values are the normalised forms of the two thresholds. The normalised
    // breakpoint is therefore held in about [1.1e-7, 1 − 1.1e-7], off 0 and 1.
    if (blackGammaBreakpoint > 0.9999999) {
        breakpoint = 0.9999998897629311;
    } else if (blackGammaBreakpoint < 0.09286422512218964) {
        breakpoint = 1.1023706896868719e-7;
    }
    // Amounts from −1 to 1 give exponents from 2 to 0.5. At amount 0, k = 1 and every branch below
    // reduces to the identity.
    const double k = std::exp2(-std::clamp(amount, -1.0, 1.0));
    // e is at most a quarter of the breakpoint's distance to 0 and to 1, so f stays above 0 and m
    // below 1. With the default breakpoint, about 0.2045, e is about 0.051.
    const double e = std::min({0.25 * (1.0 - breakpoint), 0.25 * breakpoint, blackGammaTransition});
    const double f = std::max(0.0, breakpoint - e);
    const double m = std::min(1.0, breakpoint + e);
    // breakpoint × h and k × g are the power curve's value and slope at f, so the cubic on [f, m]
    // starts where the power curve ends.
    const double g = std::pow(f / breakpoint, k - 1.0);
    const double h = std::pow(f / breakpoint, k);
    const double x = normalise(code);
    double result = x;
    // Below black the curve is −(−x)^k, without the breakpoint scaling.
    if (x < 0.0) {
        result = -std::pow(-x, k);
    } else if (x < f) {
        result = breakpoint * std::pow(x / breakpoint, k);
    } else if (x <= m && m > f) {
        const double r = (k * g + 1.0 - 2.0 * (m - breakpoint * h) / (m - f)) / ((f - m) * (f - m));
        const double q = (1.0 - k * g) / (2.0 * (m - f)) - 1.5 * (m + f) * r;
        const double p = k * g - 3.0 * f * f * r - 2.0 * f * q;
        const double p0 = breakpoint * h - f * f * f * r - f * f * q - f * p;
        result = ((r * x + q) * x + p) * x + p0;
    }
    return toCode(result);
}

// Compresses code values above the breakpoint so that code 1 lands on D.
double MulticamLog2LogRendering::applyKnee(double code) const
{
    const double breakpoint = kneeBreakpoint;
    // d starts at (1 − knee)^2.5, moves towards 1 by 1.5 × breakpoint of the gap, and is then held
    // in [1.5 × breakpoint, 1]. Example: knee 0 gives d = 1 and an identity curve; knee 1 with
    // breakpoint 0.2784 gives d = 0.4176.
    double d = std::pow(1.0 - knee, 2.5);
    d += (1.0 - d) * 1.5 * breakpoint;
    d = 1.5 * breakpoint > d ? 1.5 * breakpoint : std::min(d, 1.0);
    if (code <= breakpoint) {
        return code;
    }
    // t runs from 0 at the breakpoint to 1 at code 1. The exponent (1 − b)/(d − b) makes the
    // compressed curve leave the breakpoint with slope 1.
    const double t = (code - breakpoint) / (1.0 - breakpoint);
    const double result =
        (1.0 - std::pow(1.0 - t, (1.0 - breakpoint) / (d - breakpoint))) * (d - breakpoint) + breakpoint;
    return std::clamp(result, 0.0, 1.0);
}

} // namespace camera_image_core::multicam_mode
