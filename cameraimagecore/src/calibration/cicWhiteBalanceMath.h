#pragma once

#include "calibration/cicCalibrationRecords.h"

namespace camera_image_core {

// Conversions between a white balance given as correlated colour temperature (kelvin) plus tint
// and one given as red and blue gains (green 1), over a white-balance table in ascending CCT.
// Temperatures are interpolated linearly in 1/CCT; one unit of tint moves the white point by 0.005
// in white-fraction coordinates along the row's slope direction.

// The gains and slope at cct; clamped to the first and last rows. An empty table leaves the
// outputs untouched.
void interpolateWhiteBalanceGains(double& rGain, double& bGain, double& slope, const WhiteBalanceTable& table,
                                  double cct);

// Moves the white point of the gains by tint along the direction (1, slope).
void applyTintToGains(double& rGain, double& bGain, double tint, double slope);

// The CCT and tint of the gains. snapToSteps rounds the CCT to 10 K and the tint to 0.1. An empty
// table leaves the outputs untouched; a table of one row gives that row's CCT and tint 0.
void gainsToCctAndTint(double& cct, double& tint, const WhiteBalanceTable& table, bool snapToSteps, double rGain,
                       double bGain);

} // namespace camera_image_core
