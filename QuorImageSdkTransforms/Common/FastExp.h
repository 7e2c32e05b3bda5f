#pragma once

namespace QuorImageSdkTransforms::Common {

// e^x in single precision from two tables of e^n and e^(m/128) and a degree-4 polynomial, without
// the mathematics library, so that host and device code compute the same value. Arguments below
// -103.97207641601562 (and -infinity) give 0, finite arguments of at least 89 give the largest
// finite float, +infinity gives +infinity and NaN is returned unchanged.
float computeExpf(float x);

// a * b + c with a single rounding to float, computed through double arithmetic.
float softwareFmaf(float a, float b, float c);

} // namespace QuorImageSdkTransforms::Common
