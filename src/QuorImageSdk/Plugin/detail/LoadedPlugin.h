#pragma once

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Plugin/detail/DynamicModule.h"
#include "QuorImageSdk/Types/UUID.h"

#include <memory>

namespace QuorImageSdk::Plugin {

// The host's record of one accepted module.
struct LoadedPlugin {
    std::shared_ptr<DynamicModule> module;
    // The platform of the host's latest factory registration when the module accepted.
    Types::UUID platform;
    PluginInitializeFunction initialize = nullptr;
    PluginUninitializeFunction uninitialize = nullptr;
    PluginRegisterFunction registerPlugin = nullptr;
    PluginUnregisterFunction unregisterPlugin = nullptr;
};

} // namespace QuorImageSdk::Plugin
