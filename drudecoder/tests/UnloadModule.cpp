// Stands for the decoder library in the unload test: linked as the library is, it adds one entry
// point that decodes a frame on the CUDA path through the runtime linked into it, as a host of the
// library does with buffers of its own runtime.
#include <cuda_runtime.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "DecodeRunner.h"
#include "DruFrameBuilder.h"
#include "holva_dru.h"

namespace {

// The decode's result, or -1 when the runtime refused a buffer or a stream.
int32_t decodeOnDevice(const std::vector<uint8_t>& frame, holva_dru_decode_ctx* ctx, std::vector<uint8_t>& image)
{
    uint32_t width = 0, height = 0;
    holva_dru_decode_image_size(ctx, &width, &height);
    const uint64_t outputSize = holva_dru_decode_sizeof_output_buffer(HOLVA_DRU_IMAGE_16BIT, width, height);
    const uint64_t parameterSize = holva_dru_decode_cuda_sizeof_parameter_buffer(ctx);
    cudaStream_t stream = nullptr;
    void* parameters = nullptr;
    void* input = nullptr;
    void* output = nullptr;
    int32_t result = -1;
    if (cudaStreamCreate(&stream) == cudaSuccess &&
        cudaHostAlloc(&parameters, parameterSize, cudaHostAllocMapped) == cudaSuccess &&
        cudaMalloc(&input, frame.size()) == cudaSuccess && cudaMalloc(&output, outputSize) == cudaSuccess &&
        cudaMemcpy(input, frame.data(), frame.size(), cudaMemcpyHostToDevice) == cudaSuccess) {
        result = holva_dru_decode_cuda_do(ctx, 0, stream, parameters, parameterSize, input, frame.size(), output,
                                          outputSize, true);
        image.resize(outputSize);
        if (cudaMemcpy(image.data(), output, outputSize, cudaMemcpyDeviceToHost) != cudaSuccess)
            result = -1;
    }
    cudaFree(output);
    cudaFree(input);
    cudaFreeHost(parameters);
    if (stream != nullptr)
        cudaStreamDestroy(stream);
    return result;
}

} // namespace

// HOLVA_DRU_OK when the frame decodes on the device as on the CPU; -2 without a device.
extern "C" HOLVA_DRU_API int32_t holva_dru_unload_test_decode(void)
{
    int devices = 0;
    if (cudaGetDeviceCount(&devices) != cudaSuccess || devices == 0)
        return -2;
    using namespace TestSupport;
    const std::vector<uint8_t> frame = FrameBuilder::fromPlanes(makePlanes(16, 2, 12, 5), 12).build().bytes;
    holva_dru_decode_ctx* ctx = nullptr;
    int32_t result = holva_dru_decode_ctx_new(&ctx, frame.data(), frame.size(), HOLVA_DRU_IMAGE_16BIT, 1);
    std::vector<uint8_t> image;
    if (result == HOLVA_DRU_OK)
        result = decodeOnDevice(frame, ctx, image);
    holva_dru_decode_destroy(ctx);
    if (result == HOLVA_DRU_OK && image != decodeFrame(frame, HOLVA_DRU_IMAGE_16BIT).image)
        result = -1;
    return result;
}
