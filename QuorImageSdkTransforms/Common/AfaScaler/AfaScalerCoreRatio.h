#pragma once

#include "QuorImageSdk/Types/Rational.h"

#include <cstdint>

namespace QuorImageSdkTransforms::Common::AfaScaler {

// The input and output terms that an image-core scaler is given for a stage's ratio of input to
// output samples. A core designs its bank from the quotient of the two terms and takes terms up
// to a limit of its own only (8000, or 8192), while the reduced ratio of two sizes can have larger
// terms (160 to 8001, 10000 to 9999) whatever the sizes' magnitude.
struct ScalerTerms {
    int32_t in = 1;
    int32_t out = 1;
};

// The ratio's reduced terms when both are at most largest (taken as 2 when smaller). Otherwise
// the fraction nearest to the ratio among those whose terms lie from 1 to largest and that stay on
// the ratio's side of 1: a downscale stays a downscale and an upscale an upscale, as the cores
// treat equal terms apart. Of two equally near, the one with the smaller terms. Only the bank's
// design sees the difference: the smaller term's share of the larger moves by less than
// 1/largest, and the cores design for shares from about 0.2 to 0.8 only and take any other as the
// nearest of those. The kernels keep the exact ratio. A ratio that is not positive keeps its
// terms, which the core then refuses; a term beyond the int range is refused as Rational's
// narrowing refuses it.
ScalerTerms fitScalerTerms(const QuorImageSdk::Types::Rational& ratio, int32_t largest);

} // namespace QuorImageSdkTransforms::Common::AfaScaler
