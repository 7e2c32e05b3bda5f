// A kernel that another file launches while the program's static objects are initialised, before
// this kernel's file has run its own initialisers.
#pragma once

#include <cuda_runtime.h>

namespace testkernels {

inline constexpr unsigned kEarlyThreads = 256;

// One block of kEarlyThreads threads: out[t] = kEarlyThreads - t, through a shared array.
__global__ void earlyKernel(int* out);
// Whether the initialisers of the kernel's file have run.
bool earlyKernelFileInitialised();

} // namespace testkernels
