/*
 * Presents CUDA as the only platform, with the device count read once at construction. checkDevice
 * validates the platform and index for both createDevice and getDeviceInfo. getDeviceInfo queries
 * the properties and the clock attribute, then fills DeviceInfo. Every interface call runs inside
 * guardInterfaceCall, so exceptions come back as Results.
 */
#include "QuorImageSdkTransforms/Cuda/CudaComputeDeviceManager.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Cuda/CudaComputeDevice.h"
#include "QuorImageSdkTransforms/Cuda/CudaErrorText.h"

#include <cuda_runtime.h>

#include <cstring>
#include <stdexcept>

namespace QuorImageSdkTransforms::Cuda {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Platform::IComputeDevice;

namespace {

// A failed device query, logged and reported as a Result. CUDA also keeps the error as the
// thread's last error; it is taken off the thread, so that a later launch check does not report it
// again.
Result queryFailed(const char* query, size_t index, cudaError_t error)
{
    // The error is cleared before logging, so the next launch check on this thread does not see
    // it.
    cudaGetLastError();
    QuorImageSdk::logLine(QuorImageSdk::LogLevel::Error, query, " failed for cuda device '", index,
                          "' with error: ", cudaGetErrorName(error), ".");
    // Callers get a generic message; the query name, device index and error name go only to the
    // log.
    return Result(QuorImageSdk::ResultCodeUnknownError, "unknown error occurred");
}

} // namespace

CudaComputeDeviceManager::CudaComputeDeviceManager()
{
    int count = 0;
    // A failed count makes construction throw, so a manager never exists without a valid count.
    const cudaError_t counted = cudaGetDeviceCount(&count);
    if (counted != cudaSuccess) {
        cudaGetLastError();
        throw std::runtime_error(withCudaError("CudaComputeDeviceManager: cuda error: ", counted));
    }
    m_deviceCount = count;
}

void CudaComputeDeviceManager::destroy()
{
    delete this;
}

size_t CudaComputeDeviceManager::getPlatformCount() const
{
    // There is exactly one platform.
    return 1;
}

const QuorImageSdk::Types::UUID& CudaComputeDeviceManager::getPlatformId(size_t index) const
{
    // Any index other than 0 gets a default UUID, kept static because the result is returned by
    // reference.
    static const QuorImageSdk::Types::UUID none;
    return index == 0 ? QuorImageSdk::Platform::cudaPlatformId() : none;
}

bool CudaComputeDeviceManager::supportsPlatform(const QuorImageSdk::Types::UUID& platform) const
{
    return platform == getPlatformId(0);
}

size_t CudaComputeDeviceManager::getDeviceCount(const QuorImageSdk::Types::UUID& platform) const
{
    // Other platforms report 0 devices.
    return supportsPlatform(platform) ? static_cast<size_t>(m_deviceCount) : 0;
}

Result CudaComputeDeviceManager::checkDevice(const QuorImageSdk::Types::UUID& platform, size_t index) const
{
    if (!supportsPlatform(platform)) {
        return Result(QuorImageSdk::ResultCodeInvalidValue, "Platform not supported, only Cuda");
    }
    // With 2 devices, indices 0 and 1 pass and 2 is refused.
    if (index >= static_cast<size_t>(m_deviceCount)) {
        return Result(QuorImageSdk::ResultCodeInvalidValue, "Invalid deviceIndex");
    }
    return Result::success();
}

Result CudaComputeDeviceManager::createDevice(const QuorImageSdk::Types::UUID& platform, size_t index,
                                              SharedPtr<IComputeDevice>& device)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        Result checked = checkDevice(platform, index);
        if (checked.isSuccess()) {
            // The device is assigned only after the check passes; on failure the out-parameter
            // stays as it was and the check's Result is returned.
            device = SharedPtr<IComputeDevice>(new CudaComputeDevice(static_cast<int>(index)));
        }
        return checked;
    });
}

Result CudaComputeDeviceManager::createDeviceFromExternalContext(const QuorImageSdk::Types::UUID&, void*, size_t,
                                                                 SharedPtr<IComputeDevice>&)
{
    // Always refuses, whatever arguments are given.
    return QuorImageSdk::guardInterfaceCall([] {
        return Result(QuorImageSdk::ResultCodeOperationNotSupported,
                      "CudaComputeDeviceManager does not support creating devices from external context.");
    });
}

Result CudaComputeDeviceManager::getDeviceInfo(const QuorImageSdk::Types::UUID& platform, size_t index,
                                               QuorImageSdk::Platform::DeviceInfo& info)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        Result checked = checkDevice(platform, index);
        if (!checked.isSuccess()) {
            return checked;
        }
        const int device = static_cast<int>(index);
        cudaDeviceProp properties{};
        const cudaError_t queried = cudaGetDeviceProperties(&properties, device);
        if (queried != cudaSuccess) {
            return queryFailed("cudaGetDeviceProperties", index, queried);
        }
        // The device-properties record of current toolkits has no clock rate; the attribute has it.
        int clockKHz = 0;
        const cudaError_t clocked = cudaDeviceGetAttribute(&clockKHz, cudaDevAttrClockRate, device);
        if (clocked != cudaSuccess) {
            return queryFailed("cudaDeviceGetAttribute", index, clocked);
        }
        // The name, cut to fit with its terminator, and zeros after it.
        const size_t length = strnlen(properties.name, sizeof info.name - 1);
        std::memset(info.name, 0, sizeof info.name);
        std::memcpy(info.name, properties.name, length);
        info.computeUnits = static_cast<uint64_t>(static_cast<int64_t>(properties.multiProcessorCount));
        // Converts kHz to MHz by integer division: 1695000 kHz becomes 1695.
        info.clockMHz = static_cast<uint64_t>(static_cast<int64_t>(clockKHz / 1000));
        // Total global memory, in bytes.
        info.memoryBytes = properties.totalGlobalMem;
        info.unifiedAddressing = properties.unifiedAddressing != 0;
        info.major = properties.major;
        info.minor = properties.minor;
        return Result::success();
    });
}

} // namespace QuorImageSdkTransforms::Cuda
