#include "QuorImageSdkTransforms/Cuda/kernels/UserDeadPixelKernel.h"

#include "gpu_portable.h"

namespace QuorImageSdkTransforms::Cuda::UserDeadPixel {

namespace {

constexpr uint32_t kBlockSize = 64;
constexpr uint32_t kRecordBytes = 40;
constexpr uint32_t kMaxNeighbours = 8;

// The little-endian 16-bit field at offset of a record; records are read byte by byte, so they
// need no alignment.
__device__ __forceinline__ uint32_t field(const uint8_t* record, uint32_t offset)
{
    return static_cast<uint32_t>(record[offset]) | (static_cast<uint32_t>(record[offset + 1]) << 8);
}

__device__ __forceinline__ int32_t signedField(const uint8_t* record, uint32_t offset)
{
    return static_cast<int16_t>(static_cast<uint16_t>(field(record, offset)));
}

// One thread a record. The kernel keeps the name under which the module's device code is known.
// NOLINTNEXTLINE(readability-identifier-naming)
__global__ void ApplyUDP_kernel(uint16_t* image, int32_t pitch, const uint8_t* records, uint64_t count)
{
    const uint64_t i = static_cast<uint64_t>(blockIdx.x) * kBlockSize + threadIdx.x;
    if (i >= count) {
        return;
    }
    const uint8_t* record = records + i * kRecordBytes;
    const int64_t x = field(record, 0);
    const int64_t y = field(record, 2);
    const uint32_t n = field(record, 4);
    if (n == 0 || n > kMaxNeighbours) {
        return;
    }
    uint32_t values[kMaxNeighbours];
    uint32_t sum = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const int64_t nx = x + signedField(record, 8 + 2 * j);
        const int64_t ny = y + signedField(record, 24 + 2 * j);
        values[j] = image[ny * pitch + nx];
        sum += values[j];
    }
    const int32_t mean = static_cast<int32_t>(sum / n);
    int32_t best = 1 << 30;
    uint32_t chosen = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const int32_t distance = abs(mean - static_cast<int32_t>(values[j]));
        if (distance < best) {
            best = distance;
            chosen = values[j];
        }
    }
    image[y * pitch + x] = static_cast<uint16_t>(chosen);
}

} // namespace

void launchUserDeadPixel(uint16_t* image, int32_t pitch, const void* records, uint64_t count, cudaStream_t stream)
{
    if (count == 0) {
        return;
    }
    const dim3 grid(static_cast<uint32_t>((count + kBlockSize - 1) / kBlockSize));
    static_cast<void>(qis::gpu::launch<ApplyUDP_kernel>(grid, dim3(kBlockSize), 0, stream, image, pitch / 2,
                                                        static_cast<const uint8_t*>(records), count));
}

} // namespace QuorImageSdkTransforms::Cuda::UserDeadPixel
