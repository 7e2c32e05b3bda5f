#pragma once

#include <cstdint>

namespace camera_image_core {

// What selects a scaler prototype filter: the filter's effect, the colour-space channel it works
// on and the sensor whose built-in banks apply.
enum FilterEffect : int32_t {
    FilterEffectTexture = 1,
    FilterEffectSmooth = 2,
};

enum ColorSpaceChannel : int32_t {
    ColorSpaceChannelLuma = 1,
    ColorSpaceChannelChroma = 2,
};

enum SensorID : uint32_t {
    SensorIdUnknown = 0,
    SensorIdCustom = 1, // the caller supplies the prototype filter bank
    SensorIdPirl3 = 2,
    SensorIdPirl4 = 3,
};

} // namespace camera_image_core
