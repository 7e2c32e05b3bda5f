// The in-place colour pipeline of LuMa3d pictures: RGB float pixels through an input clamp, 1D
// LUTs, a 3x3 matrix, a tetrahedrally interpolated 3D LUT and an output clamp; monochrome float
// samples through the red 1D LUT.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::LuMa3d {

// A 3x3 colour matrix, row-major, passed to the kernels by value. The kernels' parameter record
// keeps the name under which the module's device code knows it.
// NOLINTNEXTLINE(readability-identifier-naming)
struct colormatrix {
    float m[9];
};

// The highest position (value x 65535) read in each 1D LUT.
struct Lut1dRanges {
    float red;
    float green;
    float blue;
};

// The stages of an RGB launch and what they read. Pointers are device addresses; a stage whose
// flag is false reads nothing of its own.
struct LuMa3dStages {
    bool hasLut1d = false;
    Lut1dRanges lut1dRanges{};
    const float* red = nullptr;
    const float* green = nullptr;
    const float* blue = nullptr;
    bool hasMatrix = false;
    colormatrix matrix{};
    bool hasLut3d = false;
    // Points per axis of the cube and its texture (x blue, y green, z red; four floats a texel).
    uint32_t meshPoints = 0;
    cudaTextureObject_t lut3d = 0;
    float clampMin = 0.0f;
    float clampMax = 0.0f;
};

// Applies the stages to the width x height RGB float pixels (rows of pitch bytes) of input and
// writes them at the same places of output (which may be input) on stream: blocks of 32 x 8
// threads, one a pixel. Launches nothing when no stage is set. Reports nothing: the caller
// checks the launch.
void launchLuMa3d(const float* input, float* output, uint32_t pitch, uint32_t width, uint32_t height,
                  const LuMa3dStages& stages, cudaStream_t stream);

// Reads each of the width x height float samples (rows of pitch bytes) through lut, linearly
// interpolated at value x 65535 bounded to [0, range], and writes the result at the same place
// of output on stream. Reports nothing: the caller checks the launch.
void launchMonoLu(const float* input, float* output, uint32_t pitch, uint32_t width, uint32_t height, const float* lut,
                  float range, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::LuMa3d
