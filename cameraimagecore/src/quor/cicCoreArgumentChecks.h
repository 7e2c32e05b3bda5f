#pragma once

#include "error/cicExceptions.h"

#include <cstdint>
#include <string>

namespace camera_image_core {

// Argument checks and conversions shared by the image cores' LUT and matrix getters.

// ErrorCodeIllegalValue unless 256 <= size <= maxSize.
void checkLutSize(int size, int maxSize);
// ErrorCodeIllegalValue unless the cube has 3 to 65 points per axis.
void check3dMesh(int meshPoints);
// ErrorCodeValueOutOfRange above 65535.
void checkScale(int scale);

// A function handed out by a concrete core; a core without one for the node answers
// ErrorCodeUnknownId rather than handing out null.
template <typename Function>
Function* requireFunction(Function* function, unsigned nodeId)
{
    if (function == nullptr) {
        throw CicSignal(ErrorCodeUnknownId, CIC_LOCATION, "Unknown node " + std::to_string(nodeId));
    }
    return function;
}

// The nearest int32, halves away from zero; saturated at the int32 range, 0 for NaN, so that a
// large scale or gain cannot overflow the conversion.
int32_t roundHalfAwayToInt32(double value);

} // namespace camera_image_core
