#pragma once

#include "QuorImageSdk/Platform/IComputeDeviceManager.h"

#include <atomic>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace QuorImageSdk::Plugin {

// One registered per-platform device manager, borrowed from whoever registered it.
struct DeviceManagerEntry {
    Types::UUID platform;
    Platform::IComputeDeviceManager* manager;
};

// The device manager of the whole SDK: lists every registered platform and routes each device
// request to the manager that registered the platform. Only the Host changes its entries; it
// lives inside the Host and cannot be destroyed through the interface. Its interface operations may
// run on other threads while the Host loads or unloads modules: the Host holds them back for the
// whole of such an operation (holdForChange), so that they see the entries as they were before it
// or as it left them, and never a manager of a module that is refused or closed meanwhile. The thread
// that holds the change (a logger or module it calls into, say) reaches them without waiting for itself.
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
    // Holds the interface operations of other threads back until it is let go. The entries are
    // changed only by the thread that holds it, or while no interface operation runs.
    class ChangeHold {
    public:
        explicit ChangeHold(AggregatedDeviceManager& manager);
        ~ChangeHold();
        ChangeHold(const ChangeHold&) = delete;
        ChangeHold& operator=(const ChangeHold&) = delete;

    private:
        AggregatedDeviceManager& m_manager;
    };
    ChangeHold holdForChange() { return ChangeHold(*this); }

private:
    // What an interface operation holds for its whole call, the forwarded one included: a share of
    // m_change, or nothing on the thread that holds the change.
    class ReadingHold {
    public:
        explicit ReadingHold(const AggregatedDeviceManager& manager);
        ~ReadingHold();
        ReadingHold(const ReadingHold&) = delete;
        ReadingHold& operator=(const ReadingHold&) = delete;

    private:
        const AggregatedDeviceManager* m_shared = nullptr;
    };

    std::vector<DeviceManagerEntry> m_entries;
    mutable std::shared_mutex m_change;
    // The thread that holds m_change whole, or no thread.
    std::atomic<std::thread::id> m_changer{};
};

} // namespace QuorImageSdk::Plugin
