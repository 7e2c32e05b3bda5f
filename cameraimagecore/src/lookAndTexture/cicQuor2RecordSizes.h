#pragma once

#include <cstdint>

namespace camera_image_core {

// Size arithmetic of the first-generation look records, in 64 bits. A mesh above
// kLargestRecordMesh gives a count no record can hold, so that size checks fail instead of wrapping.
inline constexpr uint64_t kLargestRecordMesh = uint64_t{1} << 20;

// The 16-bit values of a mesh^3 RGB table.
constexpr uint64_t cubeValueCount(uint64_t mesh) noexcept
{
    return mesh > kLargestRecordMesh ? UINT64_MAX / 8 : 3 * mesh * mesh * mesh;
}

constexpr uint64_t cubeByteCount(uint64_t mesh) noexcept
{
    return 2 * cubeValueCount(mesh);
}

constexpr uint64_t roundUpToFour(uint64_t count) noexcept
{
    return (count + 3) & ~uint64_t{3};
}

} // namespace camera_image_core
