// Launch functions of the ImageInput kernels: unpacking of packed RAW rows to 16-bit samples,
// mirrored overscan bands and the proxy binning of the mosaic. Each enqueues its kernels on the
// given stream and returns without waiting; launch errors are left for the caller to query.
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace QuorImageSdkTransforms::Cuda::ImageInput {

// How the source samples are stored.
enum UnpackMode : int32_t {
    UnpackMode12bit = 0,        // 12-bit, most significant bit first in 32-bit words, sample pairs swapped
    UnpackMode12bitReverse = 1, // 12-bit, least significant bit first
    UnpackMode13bit = 2,        // 13-bit, least significant bit first
    UnpackMode16bit = 3,        // 16-bit samples, copied
};

// Unpacks width x height samples from source (rows sourcePitch bytes apart, of which the first
// sourceRowBytes belong to the row) into destination + destinationOffset samples (rows
// destinationPitch bytes apart), then mirrors the bands of the whole destination image of
// (width + padLeft + padRight) x (height + padTop + padBottom). No byte past sourceRowBytes of a row
// is read: a packed group cut short by the row end reads zeros there. Mode 3 copies with
// cudaMemcpy2DAsync; its failure is taken off the thread and thrown as std::runtime_error
// "cudaMemcpy2D: cuda error: <error name>". Another mode unpacks nothing.
void launchImageInputUnpack(const uint8_t* source, uint16_t* destination, uint64_t destinationOffset,
                            uint64_t sourcePitch, uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width,
                            uint32_t height, uint32_t padTop, uint32_t padBottom, uint32_t padLeft, uint32_t padRight,
                            int32_t mode, cudaStream_t stream);

// Mirrors the image of fullWidth x fullHeight samples (rows pitch bytes apart) into its bands about
// the first or last column or row inside them, without repeating it; the corners come out mirrored
// both ways. Empty bands launch nothing.
void launchImageInputOverscan(uint16_t* image, uint64_t pitch, uint32_t fullWidth, uint32_t fullHeight, uint32_t padTop,
                              uint32_t padBottom, uint32_t padLeft, uint32_t padRight, cudaStream_t stream);

// Bins source (sourceWidth x sourceHeight samples) by binningSize into destination from (padLeft,
// padTop) on: each binned sample is the weighted sum of the kernelSize x kernelSize taps of its
// colour-filter phase, rounded half away from zero; kernel0 to kernel3 are the device weight tables
// for even/even, odd/even, even/odd and odd/odd binned column/row. Pitches in bytes.
void launchImageInputBinning(const uint16_t* source, uint16_t* destination, uint64_t sourcePitch,
                             uint64_t destinationPitch, uint32_t sourceWidth, uint32_t sourceHeight,
                             uint32_t outputWidth, uint32_t outputHeight, uint32_t padLeft, uint32_t padTop,
                             uint32_t tapOffset, uint32_t binningSize, uint32_t kernelSize, const float* kernel0,
                             const float* kernel1, const float* kernel2, const float* kernel3, cudaStream_t stream);

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
