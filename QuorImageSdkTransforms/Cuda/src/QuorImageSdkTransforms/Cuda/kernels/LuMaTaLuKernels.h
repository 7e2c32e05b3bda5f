#pragma once

#include "QuorImageSdkTransforms/Common/LuMaTaLu/LuMaTaLuTypes.h"

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda::LuMaTaLu {

using Common::LuMaTaLu::colormatrix;
using Common::LuMaTaLu::lumacorr;

// A frame of the LuMaTaLu kernels: float pixels (three interleaved channels, or one for
// monochrome), pitches in bytes. The renderer passes the same memory as input and output.
struct LuMaTaLuFrame {
    void* input = nullptr;
    int inputPitch = 0;
    void* output = nullptr;
    int outputPitch = 0;
    int width = 0;
    int height = 0;
};

// The tables of the colour kernel as texture objects: the input LUT (or the red one), the green
// and blue input LUTs (read only by the per-channel instance), the output LUT, and the two 2-D
// TBCC tables (read only by the TBCC instances).
struct LuMaTaLuTextures {
    cudaTextureObject_t inputLut = 0;
    cudaTextureObject_t greenInputLut = 0;
    cudaTextureObject_t blueInputLut = 0;
    cudaTextureObject_t outputLut = 0;
    cudaTextureObject_t tbccRedTable = 0;
    cudaTextureObject_t tbccGreenTable = 0;
};

// The by-value settings of the colour kernel.
struct LuMaTaLuSettings {
    colormatrix matrix{};
    int tbccRows = 0;
    int tbccColumns = 0;
    float desaturation = 0.0f;
    float blackOffset = 0.0f;
    float inputLutLimit = 0.0f;
    float outputLutLimit = 0.0f;
    lumacorr lumaCorrection{};
};

// One thread per pixel in blocks of 64 x 1, on stream; report nothing (the caller checks the
// launch). The monochrome kernel: out = output LUT[trunc(input LUT[trunc(v)])].
void launchApplyMonoLuLu(const LuMaTaLuFrame& frame, cudaTextureObject_t inputLut, cudaTextureObject_t outputLut,
                         cudaStream_t stream);

// The colour kernel: input LUT (one shared, or per channel with clamping and interpolation),
// black offset removed, optional matrix, optional table-based colour correction, black offset
// restored, interpolated output LUT. Instantiated for (true, false, false), (true, true, false),
// (false, true, false) and (false, true, true).
template <bool kApplyMatrix, bool kApplyTbcc, bool kRgbInputLuts>
void launchApplyLuMaTaLu(const LuMaTaLuFrame& frame, const LuMaTaLuTextures& textures, const LuMaTaLuSettings& settings,
                         cudaStream_t stream);

extern template void launchApplyLuMaTaLu<true, false, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                             const LuMaTaLuSettings&, cudaStream_t);
extern template void launchApplyLuMaTaLu<true, true, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                            const LuMaTaLuSettings&, cudaStream_t);
extern template void launchApplyLuMaTaLu<false, true, false>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                             const LuMaTaLuSettings&, cudaStream_t);
extern template void launchApplyLuMaTaLu<false, true, true>(const LuMaTaLuFrame&, const LuMaTaLuTextures&,
                                                            const LuMaTaLuSettings&, cudaStream_t);

} // namespace QuorImageSdkTransforms::Cuda::LuMaTaLu
