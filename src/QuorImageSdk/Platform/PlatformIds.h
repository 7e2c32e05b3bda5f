#pragma once

#include "QuorImageSdk/Types/UUID.h"

namespace QuorImageSdk::Platform {

// Identifiers of the compute platforms. Each returns the same object on every call; the first
// calls may come from several threads at once. Compare identifiers by value.

// Host memory and the CPU platform, also for page-locked host memory.
const Types::UUID& cpuPlatformId();
// CUDA device memory and the CUDA platform.
const Types::UUID& cudaPlatformId();
// The OpenCL platform, known here only by its identifier.
const Types::UUID& openClPlatformId();
// The Metal platform, known here only by its identifier.
const Types::UUID& metalPlatformId();

} // namespace QuorImageSdk::Platform
