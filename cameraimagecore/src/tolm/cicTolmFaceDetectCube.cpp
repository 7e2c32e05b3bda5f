#include "tolm/cicTolmFaceDetectCube.h"

#include <array>
#include <cstddef>
#include <vector>

namespace camera_image_core {

namespace {

// The log-to-video curve at the 33 mesh points.
constexpr std::array<uint16_t, kFaceDetectCubeMesh> kCurve = {
    0,     62,    313,   1093,  3327,  6972,  11586, 16551, 21627, 26676, 31584,
    36307, 40794, 44971, 48768, 52139, 55057, 57516, 59531, 61132, 62364, 63281,
    63950, 64437, 64809, 65088, 65286, 65417, 65493, 65528, 65535, 65535, 65535};

std::vector<uint16_t> buildCube()
{
    constexpr size_t kMesh = kFaceDetectCubeMesh;
    std::vector<uint16_t> cube;
    cube.reserve(kMesh * kMesh * kMesh * 3);
    for (size_t r = 0; r < kMesh; ++r) {
        for (size_t g = 0; g < kMesh; ++g) {
            for (size_t b = 0; b < kMesh; ++b) {
                cube.push_back(kCurve[r]);
                cube.push_back(kCurve[g]);
                cube.push_back(kCurve[b]);
            }
        }
    }
    return cube;
}

} // namespace

std::span<const uint16_t> getFaceDetectCube()
{
    // Built at the first call rather than when the library is loaded, where a failure to allocate
    // would end the process: here it is the failure of the call, and the next call builds it again.
    static const std::vector<uint16_t> cube = buildCube();
    return cube;
}

} // namespace camera_image_core
