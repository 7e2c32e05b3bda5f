#pragma once

// The numeric helpers of the library in one include: the editable cubic spline, 3x3 matrix
// arithmetic, resampling and the noise-model evaluation.
#include "math/cicCubicSpline.h"
#include "math/cicMatrix3x3.h"
#include "math/cicNoise4dLut.h"
#include "math/cicResampling.h"
#include "math/cicWhiteFractions.h"
