// The conversion constants the buffer conversion hands its kernels by value.
#pragma once

namespace QuorImageSdkTransforms::Common::BufferConversion {

// A 3x3 matrix, row-major (36 bytes).
struct ConversionMatrix {
    float m[9];
};
static_assert(sizeof(ConversionMatrix) == 36);

// One value per channel (12 bytes).
struct ConversionVector {
    float v[3];
};
static_assert(sizeof(ConversionVector) == 12);

} // namespace QuorImageSdkTransforms::Common::BufferConversion
