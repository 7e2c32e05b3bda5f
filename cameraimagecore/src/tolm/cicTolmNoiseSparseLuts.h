#pragma once

#include "sparseLut/cicSparseLut.h"

#include <vector>

namespace camera_image_core {

// The sparse noise LUTs of the renoiser and the AFA main scaler, built from a dense noise curve
// over the 16-bit levels. Both sample the curve every 8 levels from level 3 (3, 11, 19, ...), so a
// 65536-entry curve gives the 8192 codes of both configurations; a curve of 3 or fewer entries
// gives no samples.

// The samples of the curve, each times factor.
std::vector<double> sampleNoiseCurve(const std::vector<double>& curve, double factor);

// The renoiser's table: the samples of the curve times level / 8.
std::vector<double> scaledNoiseSamples(const std::vector<double>& curve, double level);

// The AFA noise LUT's table: the reciprocals of the samples of the curve / 8, capped at the
// largest value of the LUT's base (65535 / 32768), which a sample of 2^-52 or less also takes.
// The samples below about a fifth of the position of the noise maximum take the value there.
std::vector<double> inverseNoiseSamples(const std::vector<double>& curve);

// The LUTs built from those tables with renoiserSparseLutConfig() and afaNoiseSparseLutConfig().
// A failing build throws its code with "Error building Sparse LUT.".
SparseLut buildScaledNoiseSparseLut(const std::vector<double>& curve, double level);
SparseLut buildInverseNoiseSparseLut(const std::vector<double>& curve);

} // namespace camera_image_core
