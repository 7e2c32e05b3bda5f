#pragma once

#include <cuda_runtime.h>

#include <string>

namespace QuorImageSdkTransforms::Cuda {

// A fixed text directly followed by the CUDA runtime's name of error, the form in which every
// CUDA failure of this platform is reported.
inline std::string withCudaError(const char* text, cudaError_t error)
{
    return std::string(text) + cudaGetErrorName(error);
}

} // namespace QuorImageSdkTransforms::Cuda
