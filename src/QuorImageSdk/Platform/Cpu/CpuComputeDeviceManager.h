#pragma once

#include "QuorImageSdk/Platform/IComputeDeviceManager.h"

namespace QuorImageSdk::Platform::Cpu {

// Serves the CPU platform with its one device. Stateless.
class CpuComputeDeviceManager final : public IComputeDeviceManager {
public:
    CpuComputeDeviceManager() = default;

    void destroy() override;
    // 1.
    size_t getPlatformCount() const override;
    // Index 0: the CPU identifier; any other: the all-zero UUID.
    const Types::UUID& getPlatformId(size_t index) const override;
    bool supportsPlatform(const Types::UUID& platform) const override;
    // 1 for the CPU, 0 for any other platform.
    size_t getDeviceCount(const Types::UUID& platform) const override;
    // A new CpuComputeDevice for (CPU, 0); ResultCodeInvalidArgument for another platform,
    // ResultCodeIndexOutOfBounds for another index.
    Result createDevice(const Types::UUID& platform, size_t index, SharedPtr<IComputeDevice>& device) override;
    // Always ResultCodeOperationNotSupported.
    Result createDeviceFromExternalContext(const Types::UUID& platform, void* context, size_t further,
                                           SharedPtr<IComputeDevice>& device) override;
    // Name "CPU", the hardware thread count as compute units, no clock or memory figure,
    // unified addressing, capability 0.0. The bytes of name after "CPU" are left as they were.
    Result getDeviceInfo(const Types::UUID& platform, size_t index, DeviceInfo& info) override;

private:
    ~CpuComputeDeviceManager() = default;
};

} // namespace QuorImageSdk::Platform::Cpu
