#pragma once

#include <cstdint>
#include <span>

namespace camera_image_core {

// The default tuning datasets compiled into the library, each a complete dataset container.
std::span<const uint8_t> embeddedSarnDataset0();
std::span<const uint8_t> embeddedSarnDataset1();
std::span<const uint8_t> embeddedNoise4dLutDataset();
std::span<const uint8_t> embeddedFilterbanksDataset();

} // namespace camera_image_core
