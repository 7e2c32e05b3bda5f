/*
 * Passes white point, primaries and identifier to ColorSpaceInfo; the peak luminance keeps its
 * default of 100.
 */
#include "colorSpace/cicDisplayColorSpaceBase.h"

namespace camera_image_core {

DisplayColorSpaceBase::DisplayColorSpaceBase(const Chromaticity& white, const Chromaticity& red,
                                             const Chromaticity& green, const Chromaticity& blue, const char* name)
    : ColorSpaceInfo(white, red, green, blue, name)
{
}

} // namespace camera_image_core
