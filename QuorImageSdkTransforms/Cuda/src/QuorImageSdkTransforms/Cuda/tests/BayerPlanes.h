// What the whole-picture demosaicing references share: the stored Bayer picture split into full
// red, green and blue planes (zero where a colour was not sampled), the colour of each site, and
// a walk over the sites a stage writes.
#pragma once

#include "QuorImageSdkTransforms/Common/Debayer/DebayerLaunchConfig.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace TestSupport {

class BayerPlanes {
public:
    enum Colour { Red = 0, Green = 1, Blue = 2 };

    BayerPlanes(const QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig& config,
                const std::vector<uint16_t>& samples)
        : m_config(config)
        , m_width(config.storedWidth)
        , m_height(config.storedHeight)
        , m_max(config.maxSignalValue)
    {
        for (auto& plane : m_planes) {
            plane.assign(samples.size(), 0);
        }
        for (int32_t r = 0; r < m_height; ++r) {
            for (int32_t c = 0; c < m_width; ++c) {
                plane(colourAt(r, c), r, c) = samples[index(r, c)];
            }
        }
    }

    // The colour of a site: grbg, gbrg, rggb or bggr from the stored picture's origin.
    Colour colourAt(int32_t r, int32_t c) const
    {
        static constexpr Colour kLayouts[4][2][2] = {{{Green, Red}, {Blue, Green}},
                                                     {{Green, Blue}, {Red, Green}},
                                                     {{Red, Green}, {Green, Blue}},
                                                     {{Blue, Green}, {Green, Red}}};
        return kLayouts[m_config.cfaPattern][r & 1][c & 1];
    }

    int32_t& plane(int32_t colour, int32_t r, int32_t c) { return m_planes[colour][index(r, c)]; }

protected:
    size_t index(int32_t r, int32_t c) const { return static_cast<size_t>(r) * m_width + c; }
    int32_t G(int32_t r, int32_t c) { return plane(Green, r, c); }

    // The green gradient sums around a red or blue site.
    int32_t greenHorizontal(int32_t r, int32_t c)
    {
        return std::abs(G(r - 2, c - 1) - G(r - 2, c + 1)) + std::abs(G(r - 1, c - 2) - G(r - 1, c)) +
               std::abs(G(r - 1, c) - G(r - 1, c + 2)) + 2 * std::abs(G(r, c - 1) - G(r, c + 1)) +
               std::abs(G(r + 1, c - 2) - G(r + 1, c)) + std::abs(G(r + 1, c) - G(r + 1, c + 2)) +
               std::abs(G(r + 2, c - 1) - G(r + 2, c + 1));
    }
    int32_t greenVertical(int32_t r, int32_t c)
    {
        return std::abs(G(r - 1, c - 2) - G(r + 1, c - 2)) + std::abs(G(r - 2, c - 1) - G(r, c - 1)) +
               std::abs(G(r, c - 1) - G(r + 2, c - 1)) + 2 * std::abs(G(r - 1, c) - G(r + 1, c)) +
               std::abs(G(r - 2, c + 1) - G(r, c + 1)) + std::abs(G(r, c + 1) - G(r + 2, c + 1)) +
               std::abs(G(r - 1, c + 2) - G(r + 1, c + 2));
    }

    // The sum of the four diagonal neighbours of site (r, c) in a plane.
    int32_t diagonalSum(int32_t colour, int32_t r, int32_t c)
    {
        return plane(colour, r - 1, c - 1) + plane(colour, r - 1, c + 1) + plane(colour, r + 1, c - 1) +
               plane(colour, r + 1, c + 1);
    }

    // The green curvature across the four diagonals of site (r, c).
    int32_t diagonalCurvature(int32_t r, int32_t c)
    {
        return 4 * G(r, c) - G(r - 1, c - 1) - G(r - 1, c + 1) - G(r + 1, c - 1) - G(r + 1, c + 1);
    }

    // At a green site (r, c), calls f(z, r1, c1, r2, c2) for red and then blue, with (r1, c1) and
    // (r2, c2) the samples of z nearest to the site: left and right of it for the colour of the
    // site's row, above and below for the other. At other sites nothing.
    template <typename F>
    void forColoursAtGreenSite(int32_t r, int32_t c, F&& f)
    {
        if (colourAt(r, c) != Green) {
            return;
        }
        for (const Colour z : {Red, Blue}) {
            if (colourAt(r, c - 1) == z) {
                f(z, r, c - 1, r, c + 1);
            } else {
                f(z, r - 1, c, r + 1, c);
            }
        }
    }

    // Calls f(r, c) for every site at least margin away from the stored picture's edges.
    template <typename F>
    void forInterior(int32_t margin, F&& f)
    {
        for (int32_t r = margin; r < m_height - margin; ++r) {
            for (int32_t c = margin; c < m_width - margin; ++c) {
                f(r, c);
            }
        }
    }

    QuorImageSdkTransforms::Common::Debayer::DebayerLaunchConfig m_config;
    int32_t m_width;
    int32_t m_height;
    int32_t m_max;
    std::array<std::vector<int32_t>, 3> m_planes;
};

} // namespace TestSupport
