#pragma once

#include <array>
#include <cstdint>

namespace camera_image_core {

// Fixed-point offsets and matrices handed to the transforms: three int32, and nine int32 in row
// order.
using Int32Vec3 = std::array<int32_t, 3>;
using Int32Mat3x3 = std::array<int32_t, 9>;

} // namespace camera_image_core
