#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace camera_image_core::multicam_mode {

inline constexpr int kCinemaKneeCubeMesh = 33;
inline constexpr int kCinemaKneeCubeScale = 65535;
inline constexpr size_t kCinemaKneeCubeValues = 3 * 33 * 33 * 33;

// The embedded 33^3 interleaved RGB cube of a display target (0, 1, 5, 6, 8, 9, 14, 15, 16, 17):
// Telu4-encoded camera RGB to the target's display signal with a cinema-knee highlight roll-off.
// Empty for any other id. The data lives for the whole process.
std::span<const uint16_t> cinemaKneeCube(unsigned target);
// The embedded 33^3 interleaved RGB cube from a PQ signal to the HDR viewfinder panel's signal.
std::span<const uint16_t> viewfinderPanelCube();

} // namespace camera_image_core::multicam_mode
