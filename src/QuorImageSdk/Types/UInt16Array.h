#pragma once

#include "QuorImageSdk/Types/SharedVector.h"

#include <cstdint>

namespace QuorImageSdk::Types {

// A value handle to shared 16-bit unsigned integers: copies share the elements.
class UInt16Array : public SharedVector<uint16_t> {
public:
    using SharedVector::SharedVector;
};

} // namespace QuorImageSdk::Types
