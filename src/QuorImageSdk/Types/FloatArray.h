#pragma once

#include "QuorImageSdk/Types/SharedVector.h"

namespace QuorImageSdk::Types {

// A value handle to shared 32-bit floats: copies share the elements. Comparison is of the
// stored bytes, so 0.0 and -0.0 differ.
class FloatArray : public SharedVector<float> {
public:
    using SharedVector::SharedVector;
};

} // namespace QuorImageSdk::Types
