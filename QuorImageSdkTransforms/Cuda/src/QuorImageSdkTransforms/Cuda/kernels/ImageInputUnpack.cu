// Unpacking of packed RAW rows to one 16-bit sample per pixel.
#include "QuorImageSdkTransforms/Cuda/kernels/ImageInputKernels.h"

#include "gpu_portable.h"

#include <stdexcept>
#include <string>

namespace QuorImageSdkTransforms::Cuda::ImageInput {

namespace {

constexpr uint32_t kBlockWidth = 32;
constexpr uint32_t kBlockHeight = 4;

// The thread's group of samples: x counts groups, y rows. Nothing when the group starts outside the
// crop.
struct GroupPosition {
    uint32_t group;
    uint32_t row;
    uint32_t firstSample;
};

__device__ __forceinline__ bool locateGroup(uint32_t samplesPerGroup, uint32_t width, uint32_t height,
                                            GroupPosition& position)
{
    position.group = blockIdx.x * kBlockWidth + threadIdx.x;
    position.row = blockIdx.y * kBlockHeight + threadIdx.y;
    position.firstSample = position.group * samplesPerGroup;
    return position.row < height && position.firstSample < width;
}

// Reads the group's bytes one by one (a group need not start on a word boundary); bytes past the
// end of the row read as 0.
template <uint32_t kBytes>
__device__ __forceinline__ void readGroup(const uint8_t* source, uint64_t sourcePitch, uint64_t sourceRowBytes,
                                          const GroupPosition& position, uint8_t (&bytes)[kBytes])
{
    const uint64_t first = uint64_t{position.group} * kBytes;
    const uint8_t* group = source + uint64_t{position.row} * sourcePitch + first;
    for (uint32_t i = 0; i < kBytes; ++i) {
        bytes[i] = first + i < sourceRowBytes ? group[i] : uint8_t{0};
    }
}

__device__ __forceinline__ uint32_t littleEndianWord(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// Writes the group's samples that lie inside the crop.
template <uint32_t kSamples>
__device__ __forceinline__ void writeGroup(uint16_t* destination, uint64_t destinationPitch, uint32_t width,
                                           const GroupPosition& position, const uint16_t (&samples)[kSamples])
{
    uint16_t* out = destination + uint64_t{position.row} * destinationPitch + position.firstSample;
    const uint32_t count = min(kSamples, width - position.firstSample);
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = samples[i];
    }
}

// Mode 0: 12 bytes as three little-endian words hold 8 samples, most significant bit first, pairs
// swapped. Written as 32-bit stores of sample pairs.
__global__ void UnpackKernelQUORRAW(const uint8_t* source, uint16_t* destination, uint64_t sourcePitch,
                                    uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width, uint32_t height)
{
    GroupPosition position;
    if (!locateGroup(8, width, height, position)) {
        return;
    }
    uint8_t bytes[12];
    readGroup(source, sourcePitch, sourceRowBytes, position, bytes);
    const uint32_t w0 = littleEndianWord(bytes);
    const uint32_t w1 = littleEndianWord(bytes + 4);
    const uint32_t w2 = littleEndianWord(bytes + 8);
    const uint32_t samples[8] = {
        (w0 >> 8) & 0xFFFu,
        w0 >> 20,
        (w1 >> 16) & 0xFFFu,
        ((w0 & 0xFFu) << 4) | (w1 >> 28),
        ((w1 & 0xFu) << 8) | (w2 >> 24),
        (w1 >> 4) & 0xFFFu,
        w2 & 0xFFFu,
        (w2 >> 12) & 0xFFFu,
    };
    uint16_t* out = destination + uint64_t{position.row} * destinationPitch + position.firstSample;
    const uint32_t count = min(8u, width - position.firstSample);
    uint32_t i = 0;
    for (; i + 1 < count; i += 2) {
        *reinterpret_cast<uint32_t*>(out + i) = samples[i] | (samples[i + 1] << 16);
    }
    if (i < count) {
        out[i] = static_cast<uint16_t>(samples[i]);
    }
}

// Mode 1: 3 bytes hold 2 samples, least significant bit first.
__global__ void UnpackKernelReverse12bit(const uint8_t* source, uint16_t* destination, uint64_t sourcePitch,
                                         uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width,
                                         uint32_t height)
{
    GroupPosition position;
    if (!locateGroup(2, width, height, position)) {
        return;
    }
    uint8_t bytes[3];
    readGroup(source, sourcePitch, sourceRowBytes, position, bytes);
    const uint16_t samples[2] = {
        static_cast<uint16_t>(bytes[0] | ((bytes[1] & 0xFu) << 8)),
        static_cast<uint16_t>((bytes[1] >> 4) | (bytes[2] << 4)),
    };
    writeGroup(destination, destinationPitch, width, position, samples);
}

// Mode 2: 13 bytes hold 8 samples of 13 bits, least significant bit first.
__global__ void UnpackKernelTOLM(const uint8_t* source, uint16_t* destination, uint64_t sourcePitch,
                                 uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width, uint32_t height)
{
    GroupPosition position;
    if (!locateGroup(8, width, height, position)) {
        return;
    }
    uint8_t bytes[13];
    readGroup(source, sourcePitch, sourceRowBytes, position, bytes);
    uint16_t samples[8];
    for (uint32_t i = 0; i < 8; ++i) {
        // Sample i spans bits 13i to 13i + 12: at most three bytes from the one holding bit 13i.
        const uint32_t bit = 13 * i;
        const uint32_t at = bit / 8;
        uint32_t window = bytes[at] | (uint32_t{bytes[at + 1]} << 8);
        if (at + 2 < 13) {
            window |= uint32_t{bytes[at + 2]} << 16;
        }
        samples[i] = static_cast<uint16_t>((window >> (bit % 8)) & 0x1FFFu);
    }
    writeGroup(destination, destinationPitch, width, position, samples);
}

uint32_t blocksFor(uint64_t count, uint32_t blockSize)
{
    return static_cast<uint32_t>((count + blockSize - 1) / blockSize);
}

template <auto kKernel>
void launchUnpack(uint32_t samplesPerGroup, const uint8_t* source, uint16_t* destination, uint64_t sourcePitch,
                  uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width, uint32_t height,
                  cudaStream_t stream)
{
    if (width == 0 || height == 0) {
        return;
    }
    // One thread per group, the last one possibly cut short by the crop.
    const uint64_t groups = (uint64_t{width} + samplesPerGroup - 1) / samplesPerGroup;
    const dim3 block(kBlockWidth, kBlockHeight);
    const dim3 grid(blocksFor(groups, block.x), blocksFor(height, block.y));
    qis::gpu::launch<kKernel>(grid, block, 0, stream, source, destination, sourcePitch, sourceRowBytes,
                              destinationPitch / 2, width, height);
}

} // namespace

void launchImageInputUnpack(const uint8_t* source, uint16_t* destination, uint64_t destinationOffset,
                            uint64_t sourcePitch, uint64_t sourceRowBytes, uint64_t destinationPitch, uint32_t width,
                            uint32_t height, uint32_t padTop, uint32_t padBottom, uint32_t padLeft, uint32_t padRight,
                            int32_t mode, cudaStream_t stream)
{
    uint16_t* crop = destination + destinationOffset;
    switch (mode) {
    case UnpackMode12bit:
        launchUnpack<UnpackKernelQUORRAW>(8, source, crop, sourcePitch, sourceRowBytes, destinationPitch, width, height,
                                          stream);
        break;
    case UnpackMode12bitReverse:
        launchUnpack<UnpackKernelReverse12bit>(2, source, crop, sourcePitch, sourceRowBytes, destinationPitch, width,
                                               height, stream);
        break;
    case UnpackMode13bit:
        launchUnpack<UnpackKernelTOLM>(8, source, crop, sourcePitch, sourceRowBytes, destinationPitch, width, height,
                                       stream);
        break;
    case UnpackMode16bit:
        if (cudaMemcpy2DAsync(crop, destinationPitch, source, sourcePitch, uint64_t{width} * 2, height,
                              cudaMemcpyDeviceToDevice, stream) != cudaSuccess) {
            // The error is taken off the thread so that a later launch check does not report it.
            throw std::runtime_error(std::string("cudaMemcpy2D: cuda error: ") + cudaGetErrorName(cudaGetLastError()));
        }
        break;
    default:
        break;
    }
    launchImageInputOverscan(destination, destinationPitch, width + padLeft + padRight, height + padTop + padBottom,
                             padTop, padBottom, padLeft, padRight, stream);
}

} // namespace QuorImageSdkTransforms::Cuda::ImageInput
