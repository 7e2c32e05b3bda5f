/*
 * Builds 3D lookup-table cubes for tests. makeCube walks the mesh^3 grid with k fastest and asks
 * the callback for the three channels of each point. It stores each channel where lutChannelIndex
 * places it for the chosen layout, so one callback yields the same cube in either layout.
 */
#include "CubeTables.h"

#include <cmath>
#include <cstddef>

namespace TestSupport {

using camera_image_core::LutOrder;

std::vector<uint16_t> makeCube(int mesh, LutOrder order, const CubePoint& point)
{
    // The size_t cast comes before the multiplication, so mesh^3 is not computed in int.
    const size_t count = static_cast<size_t>(mesh) * mesh * mesh;
    std::vector<uint16_t> table(3 * count);
    for (int i = 0; i < mesh; ++i) {
        for (int j = 0; j < mesh; ++j) {
            for (int k = 0; k < mesh; ++k) {
                uint16_t rgb[3] = {};
                point(i, j, k, rgb);
                const size_t entry = (static_cast<size_t>(i) * mesh + j) * mesh + k;
                for (int c = 0; c < 3; ++c) {
                    table[camera_image_core::lutChannelIndex(order, entry, count, c)] = rgb[c];
                }
            }
        }
    }
    return table;
}

std::vector<uint16_t> makeIdentityCube(int mesh, LutOrder order)
{
    return makeCube(mesh, order, [mesh](int i, int j, int k, uint16_t* rgb) {
        const int index[3] = {i, j, k};
        for (int c = 0; c < 3; ++c) {
            // For mesh 3, index 1 gives lround(32767.5) = 32768; mesh 1 makes the divisor zero, so
            // mesh must be at least 2.
            rgb[c] = static_cast<uint16_t>(std::lround(index[c] * 65535.0 / (mesh - 1)));
        }
    });
}

std::vector<uint16_t> makeScrambledCube(int mesh, LutOrder order)
{
    return makeCube(mesh, order, [](int i, int j, int k, uint16_t* rgb) {
        for (int c = 0; c < 3; ++c) {
            const uint32_t seed = static_cast<uint32_t>(((i * 31 + j) * 31 + k) * 3 + c);
            // The seed depends only on i, j, k and c, never on the layout; the product wraps to 32
            // bits, and the shift keeps its top 16.
            rgb[c] = static_cast<uint16_t>((seed * 2654435761U) >> 16);
        }
    });
}

} // namespace TestSupport
