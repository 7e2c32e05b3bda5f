#include "QuorImageSdkTransforms/Cuda/CudaDeviceGuard.h"

#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"

#include <cuda_runtime.h>

#include <stdexcept>
#include <string>

namespace QuorImageSdkTransforms::Cuda {

namespace {

// A failed device call, reported by the exception. CUDA also keeps the error as the thread's
// last error; it is taken off the thread, so that a later launch check does not report it again.
std::runtime_error deviceFailure(const char* text, cudaError_t error)
{
    cudaGetLastError();
    return std::runtime_error(std::string(text) + cudaGetErrorName(error));
}

} // namespace

CudaDeviceGuard::CudaDeviceGuard(int wanted)
{
    int current = 0;
    const cudaError_t got = cudaGetDevice(&current);
    if (got != cudaSuccess) {
        throw deviceFailure("Couldn't get cuda device: ", got);
    }
    if (current == wanted) {
        return;
    }
    const cudaError_t set = cudaSetDevice(wanted);
    if (set != cudaSuccess) {
        throw deviceFailure("Couldn't set cuda device: ", set);
    }
    m_previous = current;
}

CudaDeviceGuard::~CudaDeviceGuard()
{
    if (m_previous >= 0) {
        checkCleanUpCall(cudaSetDevice(m_previous), "Couldn't restore cuda device: ");
    }
}

} // namespace QuorImageSdkTransforms::Cuda
