#include "QuorImageSdkTransforms/Cuda/kernels/SarnDenoise.h"

#include "gpu_portable.h"

#include <cstddef>

namespace QuorImageSdkTransforms::Cuda::Denoise {

namespace {

constexpr int kStrip = 64;

// Samples of row y, columns x - 2 to x + 2 inside the image, that rose (pos) or fell (neg) since
// the previous frame; a row outside the image counts nothing.
__device__ void countRowMoves(const uint16_t* input, int inputPitch, const uint16_t* previous, int previousPitch, int x,
                              int y, int width, int height, int& pos, int& neg)
{
    pos = 0;
    neg = 0;
    if (y < 0 || y >= height) {
        return;
    }
    const uint16_t* in = input + static_cast<size_t>(y) * inputPitch;
    const uint16_t* prev = previous + static_cast<size_t>(y) * previousPitch;
    for (int dx = -2; dx <= 2; ++dx) {
        const int column = x + dx;
        if (column < 0 || column >= width) {
            continue;
        }
        const int d = static_cast<int>(in[column]) - static_cast<int>(prev[column]);
        pos += d > 0;
        neg += d < 0;
    }
}

} // namespace

// One thread per column strip of 64 rows: the 5 x 5 sign counts slide down the strip, one new
// row per output sample.
__global__ void SARN1SWKernel(const uint16_t* input, int inputPitch, const uint16_t* previous, int previousPitch,
                              uint16_t* output, int outputPitch, int width, int height, int motionThreshold,
                              const int16_t* noiseLut)
{
    const int x = static_cast<int>(blockIdx.x * kStrip + threadIdx.x);
    const int y0 = kStrip * static_cast<int>(blockIdx.y + threadIdx.y);
    if (x >= width || y0 >= height) {
        return;
    }
    const int yEnd = min(y0 + kStrip, height);

    // The counts of rows y - 2 to y + 2, row r in slot (r - y0 + 2) % 5.
    int rowPos[5];
    int rowNeg[5];
    int pos = 0;
    int neg = 0;
    for (int r = y0 - 2; r <= y0 + 1; ++r) {
        const int slot = r - y0 + 2;
        countRowMoves(input, inputPitch, previous, previousPitch, x, r, width, height, rowPos[slot], rowNeg[slot]);
        pos += rowPos[slot];
        neg += rowNeg[slot];
    }
    for (int y = y0; y < yEnd; ++y) {
        const int added = (y - y0 + 4) % 5;
        countRowMoves(input, inputPitch, previous, previousPitch, x, y + 2, width, height, rowPos[added],
                      rowNeg[added]);
        pos += rowPos[added];
        neg += rowNeg[added];

        const int v = input[static_cast<size_t>(y) * inputPitch + x];
        int result = v;
        if (4 * pos <= motionThreshold && 4 * neg <= motionThreshold) {
            const int d = static_cast<int>(previous[static_cast<size_t>(y) * previousPitch + x]) - v;
            const int magnitude = d < 0 ? -d : d;
            if (magnitude <= noiseLut[v]) {
                // Half-way toward the previous output, truncated toward the input.
                result = d < 0 ? v - magnitude / 2 : v + magnitude / 2;
            }
        }
        output[static_cast<size_t>(y) * outputPitch + x] = static_cast<uint16_t>(result);

        const int dropped = (y - y0) % 5;
        pos -= rowPos[dropped];
        neg -= rowNeg[dropped];
    }
}

void launchSarn1Denoise(const DenoiseDimensions& dimensions, const Common::Denoise::Sarn1KernelParams* params,
                        const int16_t* noiseLut, const uint16_t* input, uint64_t inputPitch, const uint16_t* previous,
                        uint64_t previousPitch, uint16_t* output, uint64_t outputPitch, cudaStream_t stream)
{
    const dim3 block(kStrip, 1, 1);
    // Formed in 64 bits: a size near the int limit plus a strip less one does not fit in an int.
    const dim3 grid(static_cast<unsigned>((int64_t{dimensions.width} + kStrip - 1) / kStrip),
                    static_cast<unsigned>((int64_t{dimensions.height} + kStrip - 1) / kStrip), 1);
    qis::gpu::launch<SARN1SWKernel>(grid, block, 0, stream, input, inputPitch / 2, previous, previousPitch / 2, output,
                                    outputPitch / 2, dimensions.width, dimensions.height, params->motionThreshold,
                                    noiseLut);
}

} // namespace QuorImageSdkTransforms::Cuda::Denoise
