// The device table (sized at start-up by CUDACPU_DEVICE_COUNT, replaceable by the test hooks) and
// the device functions of the runtime API.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "api_guard.h"
#include "devices.h"
#include "environment_numbers.h"
#include "streams.h"
#include "worker_pool.h"

namespace cudacpu::detail {
namespace {

// Guards the table that devices() returns. Each function in this file that reads or replaces the
// table locks it first, and deviceTableMutex hands the same mutex to code outside this file.
std::mutex g_deviceMutex;

// Declared ahead because devices() builds its start-up table with it, while its definition comes
// further down.
testing::DeviceSpec defaultDeviceOf(int ordinal, unsigned devices);

// The number of default devices the runtime starts with: CUDACPU_DEVICE_COUNT when it holds a
// decimal number from 0 to kMaxDevices (digits alone), else one. It is how a test reaches the
// stand-in linked hidden into a loaded module, whose test hooks it cannot call (0: a machine
// without a device).
std::size_t startupDeviceCount()
{
    // A null result (variable unset) skips the parse, and the default count of one stands.
    const char* text = std::getenv("CUDACPU_DEVICE_COUNT");
    std::uint64_t count = 1;
    // Examples: "4" gives 4 devices and "0" gives none, while "65" (above kMaxDevices, 64), " 3",
    // "-1" and "" each fail readDecimal and give 1.
    if (text != nullptr && !readDecimal(text, kMaxDevices, count))
        return 1;
    return static_cast<std::size_t>(count);
}

// An object rather than a leaked allocation: a module that carries the stand-in can be unloaded,
// and its table then goes with it. Only runtime calls read it, none of which run during exit.
std::vector<testing::DeviceSpec>& devices()
{
    // A function-local static, so it is built once, on the first call, and that first build is
    // thread-safe by the language's rules. Later reads and replacements rely on g_deviceMutex
    // instead.
    static std::vector<testing::DeviceSpec> table = [] {
        std::vector<testing::DeviceSpec> start;
        for (std::size_t i = 0, count = startupDeviceCount(); i < count; ++i)
            start.push_back(defaultDeviceOf(static_cast<int>(i), static_cast<unsigned>(count)));
        return start;
    }();
    return table;
}
// Each host thread starts on device 0. setCurrentDevice stores without checking, and setDevices
// can later shrink the table under it, so readers such as currentMemPitch check the range
// themselves.
thread_local int t_currentDevice = 0;

} // namespace

std::mutex& deviceTableMutex()
{
    return g_deviceMutex;
}

int deviceCount()
{
    std::lock_guard lock(g_deviceMutex);
    // The cast cannot overflow: the table never holds more than kMaxDevices entries, both at
    // start-up and after setDevices trims it.
    return static_cast<int>(devices().size());
}

bool deviceSpec(int device, testing::DeviceSpec& out)
{
    // The entry is copied out under the lock, so the caller can use it after setDevices has
    // replaced the table.
    std::lock_guard lock(g_deviceMutex);
    if (device < 0 || device >= static_cast<int>(devices().size()))
        return false;
    out = devices()[device];
    return true;
}

std::size_t currentMemPitch()
{
    // Read before locking, since the value is this thread's own and needs no lock.
    const int device = currentDevice();
    std::lock_guard lock(g_deviceMutex);
    // An empty table, or a current device beyond a table that has shrunk, gives 0.
    if (device < 0 || device >= static_cast<int>(devices().size()))
        return 0;
    return devices()[device].properties.memPitch;
}

unsigned residentBlocksOf(const testing::DeviceSpec& spec)
{
    const auto& p = spec.properties;
    // The product is taken in 64 bits so that two large int fields cannot overflow. Example: 0
    // multiprocessors gives 0, which the clamp raises to 1.
    const std::int64_t blocks = std::int64_t{p.multiProcessorCount} * p.maxBlocksPerMultiProcessor;
    return static_cast<unsigned>(std::clamp<std::int64_t>(blocks, 1, kMaxWorkerThreads));
}

unsigned residentBlocksOfAllDevices()
{
    std::lock_guard lock(g_deviceMutex);
    unsigned blocks = 0;
    // residentBlocksOf takes no lock of its own, so calling it with g_deviceMutex held is fine. An
    // empty table sums to 0, not 1.
    for (const testing::DeviceSpec& spec : devices())
        blocks += residentBlocksOf(spec);
    return blocks;
}

int currentDevice()
{
    return t_currentDevice;
}
void setCurrentDevice(int device)
{
    t_currentDevice = device;
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

DeviceSpec defaultDevice(int ordinal)
{
    // Built as the only device of a one-entry table.
    return detail::defaultDeviceOf(ordinal, 1);
}

} // namespace cudacpu::testing

namespace cudacpu::detail {
namespace {

// A default device of a table of `devices`: each reports the share of the workers' room it holds.
testing::DeviceSpec defaultDeviceOf(int ordinal, unsigned devices)
{
    // Value-initialized, so every field not set below, such as integrated and pciDeviceID, reads
    // as zero, and cudaDeviceGetAttribute reports that zero.
    testing::DeviceSpec spec{};
    cudaDeviceProp& p = spec.properties;
    // snprintf cuts the name to fit the buffer and always ends it with a terminator.
    std::snprintf(p.name, sizeof p.name, "cudacpu device %d", ordinal);
    // The shift is done in size_t, so 8 << 30 (8 GiB) does not overflow as an int shift would.
    p.totalGlobalMem = std::size_t{8} << 30;
    p.sharedMemPerBlock = 48 * 1024;
    p.regsPerBlock = 65536;
    p.warpSize = 32;
    // The largest int, so the int cast for cudaDevAttrMaxPitch keeps it whole.
    p.memPitch = 2147483647;
    p.maxThreadsPerBlock = 1024;
    p.maxThreadsDim[0] = 1024;
    p.maxThreadsDim[1] = 1024;
    p.maxThreadsDim[2] = 64;
    p.maxGridSize[0] = 2147483647;
    p.maxGridSize[1] = 65535;
    p.maxGridSize[2] = 65535;
    p.totalConstMem = 65536;
    p.major = 8;
    p.minor = 6;
    p.textureAlignment = 512;
    p.texturePitchAlignment = 32;
    // The only field that depends on how many devices the table holds.
    p.multiProcessorCount = static_cast<int>(multiprocessorsPerDevice(devices));
    p.canMapHostMemory = 1;
    p.maxTexture1D = 131072;
    p.maxTexture2D[0] = 131072;
    p.maxTexture2D[1] = 65536;
    p.maxTexture3D[0] = p.maxTexture3D[1] = p.maxTexture3D[2] = 16384;
    p.concurrentKernels = 1;
    // Offset by one so each ordinal gets a distinct, non-zero bus number: device 0 reports 1.
    p.pciBusID = ordinal + 1;
    p.asyncEngineCount = 2;
    p.unifiedAddressing = 1;
    p.memoryBusWidth = 256;
    // 4 << 20 is 4 MiB.
    p.l2CacheSize = 4 << 20;
    p.maxThreadsPerMultiProcessor = static_cast<int>(kThreadsPerMultiprocessor);
    p.maxBlocksPerMultiProcessor = static_cast<int>(kBlocksPerMultiprocessor);
    p.sharedMemPerMultiprocessor = 100 * 1024;
    p.regsPerMultiprocessor = 65536;
    p.managedMemory = 1;
    p.sharedMemPerBlockOptin = 99 * 1024;
    // Reported for both the clock-rate and the memory-clock-rate attributes.
    spec.clockRateKHz = 1500000;
    return spec;
}

} // namespace
} // namespace cudacpu::detail

namespace cudacpu::testing {

void setDevices(const std::vector<DeviceSpec>& table)
{
    std::lock_guard lock(detail::g_deviceMutex);
    // Entries past kMaxDevices are dropped: a 70-entry table keeps its first 64. The threads'
    // current devices are left as they were, even when they now point past the end.
    detail::devices().assign(table.begin(), table.begin() + std::min<std::size_t>(table.size(), detail::kMaxDevices));
}

void setDeviceCount(int count)
{
    std::vector<DeviceSpec> table;
    // A count of zero or less leaves the table empty. Above 64, each device is built with the full
    // count as its table size before setDevices trims the table.
    for (int i = 0; i < count; ++i)
        table.push_back(detail::defaultDeviceOf(i, static_cast<unsigned>(count)));
    setDevices(table);
}

} // namespace cudacpu::testing

using namespace cudacpu::detail;

cudaError_t cudaGetDeviceCount(int* count)
{
    return guarded("cudaGetDeviceCount", Context::None, [&] {
        if (count == nullptr)
            return cudaErrorInvalidValue;
        *count = deviceCount();
        // With no devices, *count is still set to 0 while the call reports cudaErrorNoDevice.
        return *count == 0 ? cudaErrorNoDevice : cudaSuccess;
    });
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* prop, int device)
{
    return guarded("cudaGetDeviceProperties", Context::None, [&] {
        // The checks run in this order: no device first, then a bad ordinal, then a null prop. A
        // null prop with a bad ordinal therefore gives cudaErrorInvalidDevice.
        if (deviceCount() == 0)
            return cudaErrorNoDevice;
        cudacpu::testing::DeviceSpec spec;
        // The table may change between deviceCount and here, since each takes the lock separately.
        // deviceSpec's own range check covers that.
        if (!deviceSpec(device, spec))
            return cudaErrorInvalidDevice;
        if (prop == nullptr)
            return cudaErrorInvalidValue;
        *prop = spec.properties;
        return cudaSuccess;
    });
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attr, int device)
{
    return guarded("cudaDeviceGetAttribute", Context::None, [&] {
        if (deviceCount() == 0)
            return cudaErrorNoDevice;
        cudacpu::testing::DeviceSpec spec;
        if (!deviceSpec(device, spec))
            return cudaErrorInvalidDevice;
        if (value == nullptr)
            return cudaErrorInvalidValue;
        const cudaDeviceProp& p = spec.properties;
        // Attributes not listed fall to the default and return cudaErrorInvalidValue, leaving
        // *value untouched. size_t fields are narrowed to int, and the default values all fit.
        switch (attr) {
        case cudaDevAttrMaxThreadsPerBlock:
            *value = p.maxThreadsPerBlock;
            break;
        case cudaDevAttrMaxBlockDimX:
            *value = p.maxThreadsDim[0];
            break;
        case cudaDevAttrMaxBlockDimY:
            *value = p.maxThreadsDim[1];
            break;
        case cudaDevAttrMaxBlockDimZ:
            *value = p.maxThreadsDim[2];
            break;
        case cudaDevAttrMaxGridDimX:
            *value = p.maxGridSize[0];
            break;
        case cudaDevAttrMaxGridDimY:
            *value = p.maxGridSize[1];
            break;
        case cudaDevAttrMaxGridDimZ:
            *value = p.maxGridSize[2];
            break;
        case cudaDevAttrMaxSharedMemoryPerBlock:
            *value = static_cast<int>(p.sharedMemPerBlock);
            break;
        case cudaDevAttrTotalConstantMemory:
            *value = static_cast<int>(p.totalConstMem);
            break;
        case cudaDevAttrWarpSize:
            *value = p.warpSize;
            break;
        case cudaDevAttrMaxPitch:
            *value = static_cast<int>(p.memPitch);
            break;
        case cudaDevAttrMaxRegistersPerBlock:
            *value = p.regsPerBlock;
            break;
        case cudaDevAttrClockRate:
            *value = spec.clockRateKHz;
            break;
        case cudaDevAttrTextureAlignment:
            *value = static_cast<int>(p.textureAlignment);
            break;
        case cudaDevAttrMultiProcessorCount:
            *value = p.multiProcessorCount;
            break;
        // Never set by defaultDeviceOf, so this is 0 unless the table came from setDevices.
        case cudaDevAttrIntegrated:
            *value = p.integrated;
            break;
        case cudaDevAttrCanMapHostMemory:
            *value = p.canMapHostMemory;
            break;
        case cudaDevAttrMaxTexture1DWidth:
            *value = p.maxTexture1D;
            break;
        case cudaDevAttrMaxTexture2DWidth:
            *value = p.maxTexture2D[0];
            break;
        case cudaDevAttrMaxTexture2DHeight:
            *value = p.maxTexture2D[1];
            break;
        case cudaDevAttrMaxTexture3DWidth:
            *value = p.maxTexture3D[0];
            break;
        case cudaDevAttrMaxTexture3DHeight:
            *value = p.maxTexture3D[1];
            break;
        case cudaDevAttrMaxTexture3DDepth:
            *value = p.maxTexture3D[2];
            break;
        case cudaDevAttrConcurrentKernels:
            *value = p.concurrentKernels;
            break;
        case cudaDevAttrPciBusId:
            *value = p.pciBusID;
            break;
        case cudaDevAttrPciDeviceId:
            *value = p.pciDeviceID;
            break;
        case cudaDevAttrMemoryClockRate:
            *value = spec.clockRateKHz;
            break;
        case cudaDevAttrGlobalMemoryBusWidth:
            *value = p.memoryBusWidth;
            break;
        case cudaDevAttrL2CacheSize:
            *value = p.l2CacheSize;
            break;
        case cudaDevAttrMaxThreadsPerMultiProcessor:
            *value = p.maxThreadsPerMultiProcessor;
            break;
        case cudaDevAttrAsyncEngineCount:
            *value = p.asyncEngineCount;
            break;
        case cudaDevAttrUnifiedAddressing:
            *value = p.unifiedAddressing;
            break;
        case cudaDevAttrTexturePitchAlignment:
            *value = static_cast<int>(p.texturePitchAlignment);
            break;
        case cudaDevAttrComputeCapabilityMajor:
            *value = p.major;
            break;
        case cudaDevAttrComputeCapabilityMinor:
            *value = p.minor;
            break;
        case cudaDevAttrMaxSharedMemoryPerMultiprocessor:
            *value = static_cast<int>(p.sharedMemPerMultiprocessor);
            break;
        case cudaDevAttrManagedMemory:
            *value = p.managedMemory;
            break;
        case cudaDevAttrMaxSharedMemoryPerBlockOptin:
            *value = static_cast<int>(p.sharedMemPerBlockOptin);
            break;
        case cudaDevAttrMaxBlocksPerMultiprocessor:
            *value = p.maxBlocksPerMultiProcessor;
            break;
        default:
            return cudaErrorInvalidValue;
        }
        return cudaSuccess;
    });
}

cudaError_t cudaGetDevice(int* device)
{
    return guarded("cudaGetDevice", Context::None, [&] {
        // Unlike the property calls, a null pointer is checked before the device count.
        if (device == nullptr)
            return cudaErrorInvalidValue;
        if (deviceCount() == 0)
            return cudaErrorNoDevice;
        *device = currentDevice();
        return cudaSuccess;
    });
}

cudaError_t cudaSetDevice(int device)
{
    return guarded("cudaSetDevice", Context::None, [&] {
        int count = deviceCount();
        if (count == 0)
            return cudaErrorNoDevice;
        if (device < 0 || device >= count)
            return cudaErrorInvalidDevice;
        // The only place here that checks the range before storing a current device.
        setCurrentDevice(device);
        return cudaSuccess;
    });
}

cudaError_t cudaDeviceSynchronize()
{
    return guarded("cudaDeviceSynchronize", Context::Required, [&] {
        synchronizeDevice(currentDevice());
        // Once the device's work has been waited on, the device's sticky error is returned. A
        // sticky failure raised while that work ran is reported here even though the wait itself
        // succeeded.
        return stickyError(currentDevice());
    });
}
