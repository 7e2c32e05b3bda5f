/*
 * Routes each device request to the manager registered for the requested platform, found by a
 * linear scan of the entries. Queries about an unregistered platform give zero, false or a
 * reference to a default-constructed UUID. Creation and info requests about one give an
 * invalid-state Result that names the platform.
 */
#include "QuorImageSdk/Plugin/detail/AggregatedDeviceManager.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>
#include <string>

namespace QuorImageSdk::Plugin {

namespace {

const Types::UUID& zeroId()
{
    // A function-local static, so the reference returned for an out-of-range index stays valid for
    // the program's whole life.
    static const Types::UUID zero;
    return zero;
}

// Made whole or not at all: a shortage gives the out-of-memory Result.
Result noManagerFor(const Types::UUID& platform)
{
    return guardInterfaceCall([&] {
        const std::string message = std::string("PluginHost does not have implementation for platform '") +
                                    platform.toString().c_str() + "' registered.";
        return Result(ResultCodeInvalidState, message.c_str());
    });
}

} // namespace

void AggregatedDeviceManager::destroy()
{
    // Destroying through the interface is always refused by throwing, so the object is never
    // deleted this way.
    throw Result(ResultCodeUnknownError, "Can't destroy static object.");
}

size_t AggregatedDeviceManager::getPlatformCount() const
{
    return m_entries.size();
}

const Types::UUID& AggregatedDeviceManager::getPlatformId(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].platform : zeroId();
}

bool AggregatedDeviceManager::supportsPlatform(const Types::UUID& platform) const
{
    return find(platform) != nullptr;
}

size_t AggregatedDeviceManager::getDeviceCount(const Types::UUID& platform) const
{
    const DeviceManagerEntry* entry = find(platform);
    // The platform id is passed on to the manager unchanged; an unknown platform counts zero
    // devices rather than failing.
    return entry ? entry->manager->getDeviceCount(platform) : 0;
}

Result AggregatedDeviceManager::createDevice(const Types::UUID& platform, size_t index,
                                             SharedPtr<Platform::IComputeDevice>& device)
{
    const DeviceManagerEntry* entry = find(platform);
    // Only the manager writes device; for an unknown platform it is left as it was, and the caller
    // gets the invalid-state Result.
    return entry ? entry->manager->createDevice(platform, index, device) : noManagerFor(platform);
}

Result AggregatedDeviceManager::createDeviceFromExternalContext(const Types::UUID& platform, void* context,
                                                                size_t further,
                                                                SharedPtr<Platform::IComputeDevice>& device)
{
    const DeviceManagerEntry* entry = find(platform);
    return entry ? entry->manager->createDeviceFromExternalContext(platform, context, further, device)
                 : noManagerFor(platform);
}

Result AggregatedDeviceManager::getDeviceInfo(const Types::UUID& platform, size_t index, Platform::DeviceInfo& info)
{
    const DeviceManagerEntry* entry = find(platform);
    return entry ? entry->manager->getDeviceInfo(platform, index, info) : noManagerFor(platform);
}

const DeviceManagerEntry* AggregatedDeviceManager::find(const Types::UUID& platform) const noexcept
{
    // With two entries for one platform, the first in m_entries wins.
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const DeviceManagerEntry& entry) { return entry.platform == platform; });
    return found == m_entries.end() ? nullptr : &*found;
}

} // namespace QuorImageSdk::Plugin
