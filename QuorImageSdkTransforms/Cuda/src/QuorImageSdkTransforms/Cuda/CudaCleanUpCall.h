#pragma once

#include <cuda_runtime.h>

namespace QuorImageSdkTransforms::Cuda {

// Checks a runtime call made where no failure can be handed back: in a destructor, or while
// cleaning up after another failure. A failure is logged as a warning, text directly followed by
// the error's name, and taken off the thread like every other failure this platform meets, so
// that the next launch check on the thread does not report it.
void checkCleanUpCall(cudaError_t error, const char* text) noexcept;

} // namespace QuorImageSdkTransforms::Cuda
