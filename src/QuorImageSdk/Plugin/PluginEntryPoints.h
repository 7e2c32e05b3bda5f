#pragma once

#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"

#include <cstdint>

// The four functions that every plug-in module exports under these unmangled names. The host
// calls initialize and register when it loads the module (register returns 0 to accept, any
// other value refuses), and unregister and uninitialize when it unloads it.
extern "C" {
__attribute__((visibility("default"))) void quorimagesdkplugin_initialize();
__attribute__((visibility("default"))) void quorimagesdkplugin_uninitialize();
__attribute__((visibility("default"))) int32_t
quorimagesdkplugin_register(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
__attribute__((visibility("default"))) void
quorimagesdkplugin_unregister(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
}

namespace QuorImageSdk::Plugin {

using PluginInitializeFunction = void (*)();
using PluginUninitializeFunction = void (*)();
using PluginRegisterFunction = int32_t (*)(API::IQuorImageSdkPluginHost* host);
using PluginUnregisterFunction = void (*)(API::IQuorImageSdkPluginHost* host);

inline constexpr const char* kPluginInitializeSymbol = "quorimagesdkplugin_initialize";
inline constexpr const char* kPluginUninitializeSymbol = "quorimagesdkplugin_uninitialize";
inline constexpr const char* kPluginRegisterSymbol = "quorimagesdkplugin_register";
inline constexpr const char* kPluginUnregisterSymbol = "quorimagesdkplugin_unregister";

} // namespace QuorImageSdk::Plugin
