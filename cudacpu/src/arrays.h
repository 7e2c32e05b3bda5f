// CUDA arrays: tightly packed texel storage of one, two or three dimensions.
#pragma once

#include <cstddef>

#include <cuda_runtime.h>

struct cudaArray {
    cudaChannelFormatDesc desc;
    std::size_t width;  // texels
    std::size_t height; // 0 for a 1D array
    std::size_t depth;  // 0 for a 1D or 2D array
    std::size_t elementSize;
    unsigned char* data;

    std::size_t rowBytes() const { return width * elementSize; }
    std::size_t rows() const { return height == 0 ? 1 : height; }
    std::size_t slices() const { return depth == 0 ? 1 : depth; }
    std::size_t sliceBytes() const { return rowBytes() * rows(); }
};

namespace cudacpu::detail {
// Channel count and bytes per channel of a valid format; false for one the hardware has no
// texel format for (3 channels, mixed sizes, other sizes).
bool channelLayout(const cudaChannelFormatDesc& d, int& channels, int& channelBytes);
// The live array behind a handle, or null.
cudaArray* findArray(cudaArray_const_t handle);
} // namespace cudacpu::detail
