// A module of its own, with the stand-in inside it and a kernel that declares a shared variable:
// what a test loads with every allocation refused.
#include "gpu_portable.h"

namespace {

constexpr unsigned kThreads = 64;

__global__ void reverseThroughShared(int* out)
{
    QIS_SHARED(int, values, [kThreads]);
    values[threadIdx.x] = static_cast<int>(threadIdx.x);
    __syncthreads();
    out[threadIdx.x] = values[kThreads - 1 - threadIdx.x];
}

} // namespace

// Runs the kernel once: 0 when each thread read its mirror's value, -1 when one did not, and
// otherwise the error of the call that failed.
extern "C" __attribute__((visibility("default"))) int cudacpuSharedModuleRun()
{
    int* out = nullptr;
    if (const cudaError_t e = cudaMalloc(&out, kThreads * sizeof(int)); e != cudaSuccess)
        return e;
    int got[kThreads] = {};
    cudaError_t e = qis::gpu::launch<reverseThroughShared>(dim3(1), dim3(kThreads), 0, nullptr, out);
    if (e == cudaSuccess)
        e = cudaMemcpy(got, out, sizeof got, cudaMemcpyDeviceToHost);
    cudaFree(out);
    if (e != cudaSuccess)
        return e;
    for (unsigned t = 0; t < kThreads; ++t) {
        if (got[t] != static_cast<int>(kThreads - 1 - t))
            return -1;
    }
    return 0;
}
