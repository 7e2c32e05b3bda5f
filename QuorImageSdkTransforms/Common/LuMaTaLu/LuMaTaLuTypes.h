#pragma once

// The by-value argument records of the LuMaTaLu kernels, shared by the configuration that fills
// them and the device code that reads them.

namespace QuorImageSdkTransforms::Common::LuMaTaLu {

// A 3x3 colour matrix, row-major: R = m[0] r + m[1] g + m[2] b, and so on.
struct colormatrix {
    float m[9];
};

// The luma-correction coefficients of the table-based colour correction: the terms of red,
// green, red x green and the constant.
struct lumacorr {
    float c[4];
};

} // namespace QuorImageSdkTransforms::Common::LuMaTaLu
