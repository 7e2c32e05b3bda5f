#pragma once

// Where the AfaScaler's 9-tap polyphase filter sits in its input, shared by the scale kernels and
// the host code that checks them: the centre sample and filter phase of a source position, and
// the mirror reflection of rows and columns beyond the border.

#include <cuda_runtime.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace QuorImageSdkTransforms::Cuda::AfaScaler {

inline constexpr int kScalePhases = 32;
inline constexpr int kScaleTaps = 9;

// The centre input sample of a filter position and the bank phase that applies to it.
struct SamplePosition {
    int centre;
    int phase;
};

// value truncated toward zero, saturated to the int range (NaN gives 0), as __float2int_rz does.
__host__ __device__ __forceinline__ int truncateToInt(float value)
{
#if defined(__CUDA_ARCH__) || defined(CUDACPU_STANDIN)
    return __float2int_rz(value);
#else
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= -0x1p31f) {
        return std::numeric_limits<int>::min();
    }
    if (value >= 0x1p31f) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
#endif
}

// The centre is the position rounded to the nearest integer, halves away from zero; the phase
// is the offset from it in 32ths, (int)((position - centre + 0.5) x 32 + 0.5). A phase of 32 is
// phase 0 of the next sample.
__host__ __device__ __forceinline__ SamplePosition samplePosition(float position)
{
    const float centre = roundf(position);
    SamplePosition result{truncateToInt(centre), truncateToInt((position - centre + 0.5f) * 32.0f + 0.5f)};
    if (result.phase == kScalePhases) {
        result.phase = 0;
        result.centre += 1;
    }
    return result;
}

// Index mirrored at both ends of [0, size) without repeating the edge sample: -1 gives 1 and
// size gives size - 2. An index further out than one mirror, which the taps reach in an input of
// fewer than 5 samples, is mirrored again, as often as it takes (the mirror repeats every
// 2 size - 2 samples; every index of an input of one sample is 0), so that each tap reads a
// sample of the input and a small input keeps its level.
__host__ __device__ __forceinline__ int64_t reflectIndex(int64_t index, int64_t size)
{
    const int64_t mirrored = index < size ? index : 2 * size - 2 - index;
    const int64_t once = mirrored < 0 ? -mirrored : mirrored;
    if (once < size) {
        return once;
    }
    if (size <= 1) {
        return 0;
    }
    const int64_t period = 2 * size - 2;
    const int64_t folded = index % period;
    const int64_t within = folded < 0 ? folded + period : folded;
    return within < size ? within : period - within;
}

} // namespace QuorImageSdkTransforms::Cuda::AfaScaler
