#pragma once

#include "lutFunc/cicLutOrder.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace TestSupport {

// The channel values of grid point (i, j, k) (i the first, k the fastest axis).
using CubePoint = std::function<void(int i, int j, int k, uint16_t* rgb)>;

// A cube of mesh^3 points in the given layout.
std::vector<uint16_t> makeCube(int mesh, camera_image_core::LutOrder order, const CubePoint& point);
// Channel c of point (i, j, k) = (i, j, k)[c] * 65535 / (mesh - 1), rounded.
std::vector<uint16_t> makeIdentityCube(int mesh, camera_image_core::LutOrder order);
// A fixed pseudo-random cube (the same for a given mesh in both layouts).
std::vector<uint16_t> makeScrambledCube(int mesh, camera_image_core::LutOrder order);

} // namespace TestSupport
