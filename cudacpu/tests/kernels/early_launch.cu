#include "early_launch.h"

#include "gpu_portable.h"

namespace testkernels {
namespace {

// Read through a volatile, so that the flag is set by this file's initialisers, not at compile time.
volatile bool g_true = true;
bool g_initialised = g_true;

} // namespace

__global__ void earlyKernel(int* out)
{
    QIS_SHARED(int, values, [kEarlyThreads]);
    values[threadIdx.x] = static_cast<int>(threadIdx.x) + 1;
    __syncthreads();
    out[threadIdx.x] = values[kEarlyThreads - 1 - threadIdx.x];
}

bool earlyKernelFileInitialised()
{
    return g_initialised;
}

} // namespace testkernels
