#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace camera_image_core {

// The fixed renoise patch: 1024 whole numbers from 0 to 885 that the AFA scaler adds back as
// grain. The two views hold the same values, once as integers and once as floats.
inline constexpr size_t kRenoisePatchSize = 1024;

std::span<const int32_t, kRenoisePatchSize> renoisePatchInt();
std::span<const float, kRenoisePatchSize> renoisePatchFloat();

} // namespace camera_image_core
