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

// A fixed text directly followed by the CUDA runtime's description of error, the form of the
// failures of texture memory and LUT uploads.
inline std::string withCudaErrorString(const char* text, cudaError_t error)
{
    return std::string(text) + cudaGetErrorString(error);
}

} // namespace QuorImageSdkTransforms::Cuda
