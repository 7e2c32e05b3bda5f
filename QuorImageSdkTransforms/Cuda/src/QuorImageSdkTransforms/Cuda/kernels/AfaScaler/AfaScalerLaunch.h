#pragma once

// The launch functions of the AfaScaler's scale kernels. Each enqueues one stage on stream and
// reports nothing: the caller checks the launch. Pointers are device pointers; the images and
// their pitches are in the stage record.

#include "QuorImageSdkTransforms/Common/AfaScaler/AfaScalerData.h"

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

// The three renoise tables as texture objects read by element index. All zero for material that
// does not renoise; the kernels then do not read them.
struct RenoiseLuts {
    // 3 x 65536 reciprocal noise sigmas, entry 3i + c for channel c (Y, Cb, Cr).
    cudaTextureObject_t noiseSigmaLut = 0;
    // 1024 grain values.
    cudaTextureObject_t renoisePatch = 0;
    // 65536 renoise levels by luma code value.
    cudaTextureObject_t lumaRenoiseLut = 0;
};

static_assert(sizeof(RenoiseLuts) == 24);

// Which kernel variant reads the input: with the block's input span cached in shared memory, or
// each tap from global memory.
enum class SpanReads { Shared, Direct };

// One channel. The variant follows the span size (shared whenever it fits 4096 bytes).
void afaScaleMono(const Common::AfaScaler::AfaScaler_data& data, const RenoiseLuts& renoiseLuts,
                  const float* hSmoothLuma, const float* hTextureLuma, const float* vSmoothLuma,
                  const float* vTextureLuma, cudaStream_t stream);

// Three channels (RGB, or YCbCr between stages), with the RGB/YCbCr matrices.
void afaScaleColor(const Common::AfaScaler::AfaScaler_data& data, const RenoiseLuts& renoiseLuts,
                   const float* hSmoothLuma, const float* hTextureLuma, const float* vSmoothLuma,
                   const float* vTextureLuma, const float* hSmoothChroma, const float* hTextureChroma,
                   const float* vSmoothChroma, const float* vTextureChroma,
                   const Common::AfaScaler::CudaConversionMatrix& rgbToYcbcr,
                   const Common::AfaScaler::CudaConversionMatrix& ycbcrToRgb, cudaStream_t stream);

// As above with the variant chosen by the caller (a span that does not fit is never cached).
void afaScaleMono(const Common::AfaScaler::AfaScaler_data& data, const RenoiseLuts& renoiseLuts,
                  const float* hSmoothLuma, const float* hTextureLuma, const float* vSmoothLuma,
                  const float* vTextureLuma, SpanReads reads, cudaStream_t stream);
void afaScaleColor(const Common::AfaScaler::AfaScaler_data& data, const RenoiseLuts& renoiseLuts,
                   const float* hSmoothLuma, const float* hTextureLuma, const float* vSmoothLuma,
                   const float* vTextureLuma, const float* hSmoothChroma, const float* hTextureChroma,
                   const float* vSmoothChroma, const float* vTextureChroma,
                   const Common::AfaScaler::CudaConversionMatrix& rgbToYcbcr,
                   const Common::AfaScaler::CudaConversionMatrix& ycbcrToRgb, SpanReads reads, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
