/*
 * Answers the device-manager interface for the CPU platform alone: one platform, and one device at
 * index 0. createDevice and getDeviceInfo share one check and write their output only when it
 * passes. Nothing is kept between calls.
 */
#include "QuorImageSdk/Platform/Cpu/CpuComputeDeviceManager.h"

#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <cstring>
#include <thread>

namespace QuorImageSdk::Platform::Cpu {

namespace {

// The checks shared by createDevice and getDeviceInfo.
Result checkDevice(const Types::UUID& platform, size_t index)
{
    // The platform is checked first, so another platform with index 3 reports
    // ResultCodeInvalidArgument, not ResultCodeIndexOutOfBounds.
    if (platform != cpuPlatformId()) {
        return Result(ResultCodeInvalidArgument, "platform not supported, only Cpu");
    }
    if (index != 0) {
        return Result(ResultCodeIndexOutOfBounds, "only 1 device available for Cpu");
    }
    return Result::success();
}

} // namespace

void CpuComputeDeviceManager::destroy()
{
    delete this;
}

size_t CpuComputeDeviceManager::getPlatformCount() const
{
    return 1;
}

const Types::UUID& CpuComputeDeviceManager::getPlatformId(size_t index) const
{
    // This is a function-local static, so the returned reference stays valid after the call. The
    // same default-constructed object is returned for every index other than 0.
    static const Types::UUID none;
    return index == 0 ? cpuPlatformId() : none;
}

bool CpuComputeDeviceManager::supportsPlatform(const Types::UUID& platform) const
{
    return platform == cpuPlatformId();
}

size_t CpuComputeDeviceManager::getDeviceCount(const Types::UUID& platform) const
{
    return supportsPlatform(platform) ? 1 : 0;
}

Result CpuComputeDeviceManager::createDevice(const Types::UUID& platform, size_t index,
                                             SharedPtr<IComputeDevice>& device)
{
    return guardInterfaceCall([&] {
        Result checked = checkDevice(platform, index);
        if (checked.isSuccess()) {
            // Each successful call builds a separate device object.
            device = SharedPtr<IComputeDevice>(new CpuComputeDevice());
        }
        return checked;
    });
}

Result CpuComputeDeviceManager::createDeviceFromExternalContext(const Types::UUID&, void*, size_t,
                                                                SharedPtr<IComputeDevice>&)
{
    return failedResult(ResultCodeOperationNotSupported,
                        "CpuComputeDeviceManager does not support creating devices from external context.");
}

Result CpuComputeDeviceManager::getDeviceInfo(const Types::UUID& platform, size_t index, DeviceInfo& info)
{
    return guardInterfaceCall([&] {
        Result checked = checkDevice(platform, index);
        if (checked.isSuccess()) {
            // Four bytes are copied, so the terminating zero comes too; info.name must hold at
            // least four bytes.
            std::memcpy(info.name, "CPU", 4);
            // hardware_concurrency may report 0 when the count cannot be known.
            info.computeUnits = std::thread::hardware_concurrency();
            info.clockMHz = 0;
            info.memoryBytes = 0;
            info.unifiedAddressing = true;
            info.major = 0;
            info.minor = 0;
        }
        return checked;
    });
}

} // namespace QuorImageSdk::Platform::Cpu
