/*
 * Logs a failed cleanup call as a warning after resetting the thread's last CUDA error; success
 * does nothing.
 */
#include "QuorImageSdkTransforms/Cuda/CudaCleanUpCall.h"

#include "QuorImageSdk/Logging.h"

namespace QuorImageSdkTransforms::Cuda {

void checkCleanUpCall(cudaError_t error, const char* text) noexcept
{
    if (error == cudaSuccess) {
        return;
    }
    cudaGetLastError();
    QuorImageSdk::logLine(QuorImageSdk::LogLevel::Warning, text, cudaGetErrorName(error));
}

} // namespace QuorImageSdkTransforms::Cuda
