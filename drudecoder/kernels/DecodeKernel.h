// Launch of the device decoder: one block per plane row, 16 x 4 threads (group position x plane).
#pragma once

#include <cuda_runtime.h>

#include <cstdint>

namespace dru {

struct DeviceDecodeJob {
    bool hvs0Profile; // "HVS0" swaps the pair order of output types 0 and 5
    uint8_t bits;     // bits per sample of the planes
    uint32_t planeWidth;
    uint32_t planeHeight;
    uint32_t outputType;
    const uint32_t* entries; // device address of the row offsets, plane by plane; 0 = missing row
    const uint8_t* input;    // the encoded frame on the device
    uint64_t inputSize;      // bytes of the frame; nothing past it is read
    uint8_t* output;         // the whole image, 4-byte aligned
};

// Selects `device`, launches the kernel instance of the job's output type on `stream` and checks
// the launch. Returns 0, 301 (device not selectable), 201 (output type above 11) or 300 (launch
// failed), recording the detail of 301 and 300.
int32_t startDecodeKernel(int device, cudaStream_t stream, const DeviceDecodeJob& job);

} // namespace dru
