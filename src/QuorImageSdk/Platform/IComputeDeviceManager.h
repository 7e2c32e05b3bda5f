#pragma once

#include "QuorImageSdk/Platform/DeviceInfo.h"
#include "QuorImageSdk/Platform/IComputeDevice.h"

#include <cstddef>

namespace QuorImageSdk::Platform {

// Enumerates the platforms and devices it serves and creates device objects. Queries of an
// index or platform that does not exist yield the zero UUID, 0 or false; operations returning
// a Result leave their out-parameters unchanged on failure.
// The order of the virtual operations is fixed (slots 0 to 8).
class IComputeDeviceManager : public IInterfaceObject {
public:
    // Slot 2.
    virtual size_t getPlatformCount() const = 0;
    // Slot 3: the all-zero UUID for an index at or past the count.
    virtual const Types::UUID& getPlatformId(size_t index) const = 0;
    // Slot 4.
    virtual bool supportsPlatform(const Types::UUID& platform) const = 0;
    // Slot 5: 0 for a platform not served.
    virtual size_t getDeviceCount(const Types::UUID& platform) const = 0;
    // Slot 6: a new device object.
    virtual Result createDevice(const Types::UUID& platform, size_t index, SharedPtr<IComputeDevice>& device) = 0;
    // Slot 7: a device around a context the caller already has.
    virtual Result createDeviceFromExternalContext(const Types::UUID& platform, void* context, size_t further,
                                                   SharedPtr<IComputeDevice>& device) = 0;
    // Slot 8.
    virtual Result getDeviceInfo(const Types::UUID& platform, size_t index, DeviceInfo& info) = 0;

protected:
    IComputeDeviceManager() = default;
    IComputeDeviceManager(const IComputeDeviceManager&) = default;
    IComputeDeviceManager& operator=(const IComputeDeviceManager&) = default;
    ~IComputeDeviceManager() = default;
};

} // namespace QuorImageSdk::Platform
