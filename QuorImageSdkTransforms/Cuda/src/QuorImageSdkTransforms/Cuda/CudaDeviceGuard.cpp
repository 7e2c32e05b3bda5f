#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"

#include <cuda_runtime.h>

#include <stdexcept>
#include <string>

namespace QuorImageSdkTransforms::Cuda {

CudaDeviceGuard::CudaDeviceGuard(int wanted)
{
    int current = 0;
    const cudaError_t got = cudaGetDevice(&current);
    if (got != cudaSuccess) {
        throw std::runtime_error(std::string("Couldn't get cuda device: ") + cudaGetErrorName(got));
    }
    if (current == wanted) {
        return;
    }
    const cudaError_t set = cudaSetDevice(wanted);
    if (set != cudaSuccess) {
        throw std::runtime_error(std::string("Couldn't set cuda device: ") + cudaGetErrorName(set));
    }
    m_previous = current;
}

CudaDeviceGuard::~CudaDeviceGuard()
{
    if (m_previous >= 0) {
        cudaSetDevice(m_previous);
    }
}

} // namespace QuorImageSdkTransforms::Cuda
