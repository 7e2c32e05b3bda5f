/*
 * Serves read-only views of the cinema-knee cubes, which are embedded as one byte blob. The blob
 * is decoded into 16-bit values once, on first use. A target id is looked up in kCubeOrder, and
 * its cube starts at slot * kPaddedCubeValues. The panel cube follows the ten padded slots.
 */
#include "multicamMode/cicCinemaKneeCubes.h"

#include "cicEmbeddedCubeFiles.h"

#include <algorithm>
#include <array>
#include <vector>

namespace camera_image_core::multicam_mode {

namespace {

// The file holds the ten target cubes, each followed by 13 zero values, then the panel cube.
constexpr size_t kPaddedCubeValues = kCinemaKneeCubeValues + 13;
// A position in this array is the cube's slot in the file, and its value is the target id that
// slot serves.
constexpr std::array<unsigned, 10> kCubeOrder = {9, 14, 5, 6, 15, 16, 1, 0, 8, 17};
constexpr size_t kFileValues = kCubeOrder.size() * kPaddedCubeValues + kCinemaKneeCubeValues;

// The file's little-endian values, decoded once into aligned storage.
const std::vector<uint16_t>& cubeValues()
{
    // A function-local static is initialised once, even when first called from several threads,
    // and every returned span points into it.
    static const std::vector<uint16_t> values = [] {
        std::vector<uint16_t> decoded(kFileValues, 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(embedded_data::kCinemaKneeCubes);
        // Values are read low byte first. A shorter blob leaves the remaining values at zero, and
        // bytes beyond kFileValues values are ignored.
        const size_t count = std::min(kFileValues, embedded_data::kCinemaKneeCubesLength / 2);
        for (size_t i = 0; i < count; ++i) {
            decoded[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        }
        return decoded;
    }();
    return values;
}

} // namespace

std::span<const uint16_t> cinemaKneeCube(unsigned target)
{
    for (size_t slot = 0; slot < kCubeOrder.size(); ++slot) {
        if (kCubeOrder[slot] == target) {
            return std::span<const uint16_t>(cubeValues()).subspan(slot * kPaddedCubeValues, kCinemaKneeCubeValues);
        }
    }
    // An unknown id yields an empty span.
    return {};
}

std::span<const uint16_t> viewfinderPanelCube()
{
    return std::span<const uint16_t>(cubeValues())
        .subspan(kCubeOrder.size() * kPaddedCubeValues, kCinemaKneeCubeValues);
}

} // namespace camera_image_core::multicam_mode
