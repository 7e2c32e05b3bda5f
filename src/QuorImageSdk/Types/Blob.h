#pragma once

#include "QuorImageSdk/Types/SharedVector.h"

#include <cstdint>

namespace QuorImageSdk::Types {

// A value handle to shared bytes: copies share the bytes.
class Blob : public SharedVector<uint8_t> {
public:
    using SharedVector::SharedVector;
};

} // namespace QuorImageSdk::Types
