#pragma once

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Plugin/detail/AggregatedDeviceManager.h"
#include "QuorImageSdk/Plugin/detail/DynamicModule.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"
#include "QuorImageSdk/Types/UUID.h"

#include <memory>
#include <vector>

namespace QuorImageSdk::Plugin {

// One transform factory's builder that a module registered for a platform.
struct RegisteredBuilder {
    Types::UUID transformId;
    Types::UUID platformId;
    const Transform::ITransformInstanceBuilder* builder;
};

// The host's record of one accepted module.
struct LoadedPlugin {
    std::shared_ptr<DynamicModule> module;
    // The platform of the host's latest factory registration when the module accepted.
    Types::UUID platform;
    PluginInitializeFunction initialize = nullptr;
    PluginUninitializeFunction uninitialize = nullptr;
    PluginRegisterFunction registerPlugin = nullptr;
    PluginUnregisterFunction unregisterPlugin = nullptr;
    // The module's sharing of the host's shortage reserve; null when it keeps its own.
    PluginShareShortageReserveFunction shareShortageReserve = nullptr;
    // What its register added to the registries, which the host withdraws itself when its
    // unregister throws.
    std::vector<DeviceManagerEntry> managers;
    std::vector<RegisteredBuilder> builders;
    // Every platform whose device manager its entry points registered in its load and its unregister,
    // held still or not: each is withdrawn before the module is closed.
    std::vector<Types::UUID> registeredPlatforms;
};

} // namespace QuorImageSdk::Plugin
