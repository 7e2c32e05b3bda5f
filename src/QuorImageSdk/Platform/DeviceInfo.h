#pragma once

#include <cstdint>

namespace QuorImageSdk::Platform {

// The description of one compute device, filled by IComputeDeviceManager::getDeviceInfo.
struct DeviceInfo {
    char name[16];         // NUL-terminated; a longer name is cut to 15 characters
    uint64_t computeUnits; // multiprocessors of a GPU, hardware threads of the CPU
    uint64_t clockMHz;
    uint64_t memoryBytes;   // device memory
    bool unifiedAddressing; // one address space shared with the host
    int32_t major;          // compute capability
    int32_t minor;
};

} // namespace QuorImageSdk::Platform
