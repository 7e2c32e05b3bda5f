#pragma once

#include "QuorImageSdk/Platform/IComputeDeviceManager.h"

#include <vector>

namespace QuorImageSdk::Plugin {

// One registered per-platform device manager, borrowed from whoever registered it.
struct DeviceManagerEntry {
    Types::UUID platform;
    Platform::IComputeDeviceManager* manager;
};

// The device manager of the whole SDK: lists every registered platform and routes each device
// request to the manager that registered the platform. Only the Host changes its entries; it
// lives inside the Host and cannot be destroyed through the interface. It takes no lock, so that a
// query costs what a plain call costs: its operations may run on any thread, but not on another
// thread while the Host changes the entries (Host.h says when); the thread that changes them (a
// logger or module it calls into, say) may call them and sees the entries as they are at that point.
class AggregatedDeviceManager final : public Platform::IComputeDeviceManager {
public:
    AggregatedDeviceManager() = default;
    ~AggregatedDeviceManager() = default;
    AggregatedDeviceManager(const AggregatedDeviceManager&) = delete;
    AggregatedDeviceManager& operator=(const AggregatedDeviceManager&) = delete;

    // Throws ResultCodeUnknownError: the object belongs to the Host.
    void destroy() override;
    size_t getPlatformCount() const override;
    const Types::UUID& getPlatformId(size_t index) const override;
    bool supportsPlatform(const Types::UUID& platform) const override;
    size_t getDeviceCount(const Types::UUID& platform) const override;
    // The three below go to the platform's manager unchanged; ResultCodeInvalidState for a platform without one.
    Result createDevice(const Types::UUID& platform, size_t index,
                        SharedPtr<Platform::IComputeDevice>& device) override;
    Result createDeviceFromExternalContext(const Types::UUID& platform, void* context, size_t further,
                                           SharedPtr<Platform::IComputeDevice>& device) override;
    Result getDeviceInfo(const Types::UUID& platform, size_t index, Platform::DeviceInfo& info) override;

    // The registry, in registration order, with no two entries for one platform.
    std::vector<DeviceManagerEntry>& entries() noexcept { return m_entries; }
    const std::vector<DeviceManagerEntry>& entries() const noexcept { return m_entries; }
    // The entry of the platform, or null.
    const DeviceManagerEntry* find(const Types::UUID& platform) const noexcept;

private:
    std::vector<DeviceManagerEntry> m_entries;
};

} // namespace QuorImageSdk::Plugin
