#pragma once

#include <vector>

namespace camera_image_core {

// One knot of an ideal noise LUT, in increasing position.
struct IdealNoiseLutParams {
    double weight = 0.0;   // 0 keeps the measured value, 1 takes the target
    double position = 0.0; // code value, 0 to 65535
    double target = 0.0;   // the noise value wanted at the position
};

// The measured 16-bit noise LUT pulled towards the target curve through the given knots, with its
// corners rounded and a weight that varies smoothly along the code range; the input is not changed.
// No sets: a copy of lut, whatever its length. Otherwise CicSignal 3 unless lut has 65536 entries and
// the positions lie in [0, 65535] and strictly increase.
std::vector<double> computeIdealNoiseLut(const std::vector<double>& lut, const IdealNoiseLutParams* sets,
                                         unsigned count);

} // namespace camera_image_core
