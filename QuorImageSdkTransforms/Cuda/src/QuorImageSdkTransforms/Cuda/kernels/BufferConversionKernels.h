// The conversions between float pictures and 16-bit pictures, YCbCr included. Every launch
// function runs one thread a work item (width items a row, height rows), in blocks of 64, on
// stream. Pitches are in bytes. To quantise v is to clamp v x scale + 0.5 to [0, 65535] and
// truncate (NaN gives 0). They report nothing: the caller checks the launch.
#pragma once

#include "QuorImageSdkTransforms/Common/BufferConversion/ConversionRecords.h"

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::BufferConversion {

using Common::BufferConversion::ConversionMatrix;
using Common::BufferConversion::ConversionVector;

// One float to one quantised 16-bit value.
void launchBufferConversionMono(const float* input, unsigned short* output, uint32_t inputPitch, uint32_t outputPitch,
                                uint32_t width, uint32_t height, float scale, cudaStream_t stream);

// R, G, B floats to quantised R, G, B and alpha = scale truncated.
void launchBufferConversionInsertAlpha(const float* input, unsigned short* output, uint32_t inputPitch,
                                       uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                       cudaStream_t stream);

// R, G, B floats to A, Y, Cb, Cr: Y, Cb, Cr = rgbToYcbcr x RGB + offsets, each limited to its
// range (a NaN stays NaN and gives 0), then code = truncation of c x scale + 0.5.
void launchBufferConversionInsertAlphaYCC(const float* input, unsigned short* output, uint32_t inputPitch,
                                          uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                          ConversionMatrix rgbToYcbcr, ConversionVector offsets, ConversionVector lower,
                                          ConversionVector upper, cudaStream_t stream);

// As InsertAlphaYCC with R = G = B = the one float of a monochrome pixel.
void launchBufferConversionInsertAlphaMonoYCC(const float* input, unsigned short* output, uint32_t inputPitch,
                                              uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                              ConversionMatrix rgbToYcbcr, ConversionVector offsets,
                                              ConversionVector lower, ConversionVector upper, cudaStream_t stream);

// A, Y, Cb, Cr to R, G, B floats: (ycbcrToRgb x (Y, Cb, Cr + offsets)) / scale; alpha ignored,
// nothing clamped.
void launchBufferConversionAYCC2RGB(const unsigned short* input, float* output, uint32_t inputPitch,
                                    uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                    ConversionMatrix ycbcrToRgb, ConversionVector offsets, cudaStream_t stream);

// As AYCC2RGB, with a fourth float alpha = A / scale.
void launchBufferConversionAYCC2RGBA(const unsigned short* input, float* output, uint32_t inputPitch,
                                     uint32_t outputPitch, uint32_t width, uint32_t height, float scale,
                                     ConversionMatrix ycbcrToRgb, ConversionVector offsets, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::BufferConversion
