#include "gpu_portable.h"
#include "namesakes.h"

namespace testkernels {
namespace {

// The namesake of the kernel in namesake_large.cu.
__global__ void namesake(int* out)
{
    QIS_SHARED(int, values, [kSmallNamesakeValues]);
    for (int i = threadIdx.x; i < kSmallNamesakeValues; i += blockDim.x)
        values[i] = i * 3 + 1;
    __syncthreads();
    for (int i = threadIdx.x; i < kSmallNamesakeValues; i += blockDim.x)
        out[i] = values[i];
}

} // namespace

cudaError_t smallNamesake(int* out, int threads)
{
    return qis::gpu::launch<namesake>(dim3(1), dim3(threads), 0, nullptr, out);
}

const void* smallNamesakeKernel()
{
    return reinterpret_cast<const void*>(namesake);
}

} // namespace testkernels
