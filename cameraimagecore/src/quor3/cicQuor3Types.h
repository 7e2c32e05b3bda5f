#pragma once

#include <cstdint>

namespace camera_image_core {

// How a derived core renders a 3D LUT read out with its mode (filled by the core, stored as u32).
using LutMode = uint32_t;

// Which matrix a video encoder read-out uses: 1 the encoder's matrix of the colour space, 2 the
// identity as a custom matrix.
enum EncoderSignal : int32_t {
    EncoderSignalColorSpace = 1,
    EncoderSignalIdentity = 2,
};

// White-balance gains of a gain node.
struct RgbGain {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
};

// White-balance gains in fixed point.
struct Int32RgbGain {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

} // namespace camera_image_core
