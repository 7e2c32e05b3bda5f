#pragma once

#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"

#include <cstdint>

// The functions that every plug-in module exports under these unmangled names. The host first
// asks the module's interface version and refuses a module of another version, or one without the
// export, before it calls anything else of it. It then calls initialize and register when it
// loads the module (register returns 0 to accept, any other value refuses), and unregister and
// uninitialize when it unloads it.
extern "C" {
__attribute__((visibility("default"))) uint32_t quorimagesdkplugin_interface_version();
__attribute__((visibility("default"))) void quorimagesdkplugin_initialize();
__attribute__((visibility("default"))) void quorimagesdkplugin_uninitialize();
__attribute__((visibility("default"))) int32_t
quorimagesdkplugin_register(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
__attribute__((visibility("default"))) void
quorimagesdkplugin_unregister(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
}

namespace QuorImageSdk::Plugin {

// The binary layout of everything that crosses between host and module: these entry points, the
// interfaces' virtual operations in their order, and the types they pass (Result and its heap
// record, SharedPtr, UUID, the value types), each of which both sides compile from their own copy
// of these headers. A change to any of them that an older build would read otherwise raises this
// number, together with the stored description of the layout that the test command compares the
// build with (src/QuorImageSdk/tests/abi/). Version 1 is the layout of the builds before the
// version export, which report none: their Result record has no room for the shared shortage text.
inline constexpr uint32_t kPluginInterfaceVersion = 2;

using PluginInterfaceVersionFunction = uint32_t (*)();
using PluginInitializeFunction = void (*)();
using PluginUninitializeFunction = void (*)();
using PluginRegisterFunction = int32_t (*)(API::IQuorImageSdkPluginHost* host);
using PluginUnregisterFunction = void (*)(API::IQuorImageSdkPluginHost* host);

inline constexpr const char* kPluginInterfaceVersionSymbol = "quorimagesdkplugin_interface_version";
inline constexpr const char* kPluginInitializeSymbol = "quorimagesdkplugin_initialize";
inline constexpr const char* kPluginUninitializeSymbol = "quorimagesdkplugin_uninitialize";
inline constexpr const char* kPluginRegisterSymbol = "quorimagesdkplugin_register";
inline constexpr const char* kPluginUnregisterSymbol = "quorimagesdkplugin_unregister";

} // namespace QuorImageSdk::Plugin
