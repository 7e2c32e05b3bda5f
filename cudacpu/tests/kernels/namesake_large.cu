#include "gpu_portable.h"
#include "namesakes.h"

namespace testkernels {
namespace {

// The namesake of the kernel in namesake_small.cu.
__global__ void namesake(int* out)
{
    QIS_SHARED(int, values, [kLargeNamesakeValues]);
    for (int i = threadIdx.x; i < kLargeNamesakeValues; i += blockDim.x)
        values[i] = i * 3 + 1;
    __syncthreads();
    for (int i = threadIdx.x; i < kLargeNamesakeValues; i += blockDim.x)
        out[i] = values[i];
}

} // namespace

cudaError_t largeNamesake(int* out, int threads)
{
    return qis::gpu::launch<namesake>(dim3(1), dim3(threads), 0, nullptr, out);
}

const void* largeNamesakeKernel()
{
    return reinterpret_cast<const void*>(namesake);
}

} // namespace testkernels
