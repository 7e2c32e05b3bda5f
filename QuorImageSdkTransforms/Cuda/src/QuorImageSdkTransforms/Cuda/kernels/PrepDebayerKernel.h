#pragma once

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda::PrepDebayer {

// One frame of the PrepDebayer kernel: 16-bit Bayer samples in, 16-bit codes out (the same
// memory when working in place), pitches in samples.
struct PrepDebayerKernelFrame {
    unsigned short* input = nullptr;
    int inputPitch = 0;
    unsigned short* output = nullptr;
    int outputPitch = 0;
    int width = 0;
    int height = 0;
};

// The tables the kernel reads, as texture objects: the input LUT (float, by element), the
// crosstalk curve (float, by element), the two 16 x 16 x 16 correction tables (16-bit, 3D) and
// the output LUT (16-bit, by element). The crosstalk textures are only read by the correcting
// instance and may be 0 otherwise.
struct PrepDebayerKernelTables {
    cudaTextureObject_t inputLut = 0;
    cudaTextureObject_t xtcCurve = 0;
    cudaTextureObject_t upperGreenTable = 0;
    cudaTextureObject_t lowerGreenTable = 0;
    cudaTextureObject_t outputLut = 0;
};

// Launches the kernel of the Bayer pattern (0 grbg, 1 gbrg, 2 rggb, 3 bggr; another value
// launches nothing) on stream, with the crosstalk correction when xtc is set: one thread per
// 2 x 2 quad in blocks of 16 x 8 quads. whiteBalanceGains holds the red, green and blue gains
// with 24 fraction bits and the black offset. Reports nothing; the caller checks the launch.
void launchApplyPrepDeBayerXTC(int pattern, bool xtc, const PrepDebayerKernelFrame& frame, int4 whiteBalanceGains,
                               const PrepDebayerKernelTables& tables, int maxSignalValue, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::PrepDebayer
