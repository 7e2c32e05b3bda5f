#include "tolm/cicTolmFaceDetectCube.h"

#include <array>
#include <cstddef>

namespace camera_image_core {

namespace {

// The log-to-video curve at the 33 mesh points.
constexpr std::array<uint16_t, kFaceDetectCubeMesh> kCurve = {
    0,     62,    313,   1093,  3327,  6972,  11586, 16551, 21627, 26676, 31584,
    36307, 40794, 44971, 48768, 52139, 55057, 57516, 59531, 61132, 62364, 63281,
    63950, 64437, 64809, 65088, 65286, 65417, 65493, 65528, 65535, 65535, 65535};

constexpr size_t kCubeValues = size_t{kFaceDetectCubeMesh} * kFaceDetectCubeMesh * kFaceDetectCubeMesh * 3;

// The cube, filled where it lies (no copy of its 211 KiB passes through the stack).
struct Cube {
    Cube()
    {
        constexpr size_t kMesh = kFaceDetectCubeMesh;
        size_t next = 0;
        for (size_t r = 0; r < kMesh; ++r) {
            for (size_t g = 0; g < kMesh; ++g) {
                for (size_t b = 0; b < kMesh; ++b) {
                    values[next++] = kCurve[r];
                    values[next++] = kCurve[g];
                    values[next++] = kCurve[b];
                }
            }
        }
    }

    std::array<uint16_t, kCubeValues> values{};
};

} // namespace

std::span<const uint16_t> getFaceDetectCube()
{
    // Filled in static storage on first use: loading the library runs nothing, and the fill
    // allocates nothing and cannot fail.
    static const Cube kCube;
    return kCube.values;
}

} // namespace camera_image_core
