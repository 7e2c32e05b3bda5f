// Must not compile under the stand-in: a kernel given as `const void*` carries no parameter types
// to call it with (cudacpu.LaunchByAddressDoesNotCompile builds it and expects the compiler's
// refusal).
#include <cuda_runtime.h>

__global__ void scaleKernel(float* values, float factor)
{
    values[threadIdx.x] *= factor;
}

cudaError_t launchScaleByAddress(float* values, float factor)
{
    void* args[] = {&values, &factor};
    return cudaLaunchKernel(reinterpret_cast<const void*>(scaleKernel), dim3(1), dim3(32), args, 0, nullptr);
}
