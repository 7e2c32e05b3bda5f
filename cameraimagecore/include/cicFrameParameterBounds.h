#pragma once

// The ranges the image cores check a frame's exposure index, colour temperature and green-magenta
// tint against (parameters 1001, 2001 and 2003), written once: the cores' parameter tables are
// built from them, and a host that names a value a core refused may name the range from them too.
// Header-only, so that a host reads them without linking the image-core library.

namespace camera_image_core {

struct FrameParameterBounds {
    double min;
    double max;
};

inline constexpr FrameParameterBounds kExposureIndexBounds{160, 3200};
// From this camera type on (compared unsigned) the third-generation core's exposure index reaches
// kExposureIndexMaxSecondSensor.
inline constexpr unsigned kFirstCameraTypeOfSecondSensor = 10;
inline constexpr double kExposureIndexMaxSecondSensor = 6400;
inline constexpr FrameParameterBounds kColorTemperatureBounds{2000, 11000};
inline constexpr FrameParameterBounds kGreenMagentaTintBounds{-16, 16};

} // namespace camera_image_core
