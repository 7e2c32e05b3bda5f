#pragma once

#include <cstdint>
#include <span>

namespace camera_image_core {

inline constexpr int kFaceDetectCubeMesh = 33;
inline constexpr int kFaceDetectCubeScale = 0xFFFF;

// The 33x33x33 cube of the face-detect log-to-video lookup: 16-bit RGB triples, interleaved,
// blue fastest. Only its grey axis is read; every channel of an entry is the same log-to-video
// curve applied to that channel's mesh coordinate, so the grey axis carries the curve's 33 values.
// Built at the first call; lives until exit.
std::span<const uint16_t> getFaceDetectCube();

} // namespace camera_image_core
