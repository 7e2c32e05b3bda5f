#pragma once

namespace camera_image_core {

// The shares of red and blue in a white of unit sum that the white-balance gains neutralise
// (green gain 1): with a = 1 / redGain, c = 1 / blueGain, r = a / (1 + a + c), b = c / (1 + a + c).
void gainsToWhiteFractions(double* r, double* b, double redGain, double blueGain);

} // namespace camera_image_core
