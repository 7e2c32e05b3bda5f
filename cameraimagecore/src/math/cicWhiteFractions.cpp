#include "math/cicWhiteFractions.h"

namespace camera_image_core {

// Example: gains 2 and 4 give a = 0.5, c = 0.25, sum 1.75, r ≈ 0.2857 and b ≈ 0.1429.
void gainsToWhiteFractions(double* r, double* b, double redGain, double blueGain)
{
    const double red = 1.0 / redGain;
    const double blue = 1.0 / blueGain;
    const double sum = 1.0 + red + blue;
    *r = red / sum;
    *b = blue / sum;
}

} // namespace camera_image_core
