/*
 * Evaluates both the ItuOdt and the cube of the current target, then mixes them per channel as
 * analytic + (cube - analytic) * mix. setColorSpace changes the ItuOdt target first and replaces
 * the cube only when that target is accepted, so both refer to the same id.
 */
#include "multicamMode/cicCinemaKneeLut.h"

#include "error/cicErrorCode.h"
#include "multicamMode/cicCinemaKneeCubes.h"

#include <algorithm>

namespace camera_image_core::multicam_mode {

CinemaKneeLut::CinemaKneeLut()
    : m_cube(0)
{
    setColorSpace(ColorSpaceRec1886);
}

int CinemaKneeLut::setColorSpace(unsigned id)
{
    // A rejected id leaves m_colorSpace, the ItuOdt target and the cube unchanged.
    if (m_odt.setTarget(id) != ErrorCodeSuccess) {
        return ErrorCodeIllegalValue;
    }
    m_colorSpace = static_cast<int32_t>(id);
    m_cube.setTable(kCinemaKneeCubeMesh, cinemaKneeCube(id), LutOrderInterleaved, kCinemaKneeCubeScale);
    return ErrorCodeSuccess;
}

void CinemaKneeLut::evaluate(double* rOut, double* gOut, double* bOut, double r, double g, double b) const
{
    double analytic[3];
    double cube[3];
    m_odt.evaluate(&analytic[0], &analytic[1], &analytic[2], r, g, b);
    m_cube.evaluate(&cube[0], &cube[1], &cube[2], r, g, b);
    // Example: mix 0.25, analytic 0.4 and cube 0.8 give 0.5.
    const double mix = std::clamp(m_mix, 0.0, 1.0);
    *rOut = analytic[0] + (cube[0] - analytic[0]) * mix;
    *gOut = analytic[1] + (cube[1] - analytic[1]) * mix;
    *bOut = analytic[2] + (cube[2] - analytic[2]) * mix;
}

} // namespace camera_image_core::multicam_mode
