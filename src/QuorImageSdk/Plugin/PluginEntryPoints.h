#pragma once

#include "QuorImageSdk/Plugin/IQuorImageSdkPluginHost.h"

#include <cstdint>

// The functions that a plug-in module exports under these unmangled names: initialize,
// uninitialize, register and unregister, which every module exports, and the interface version and
// the shortage reserve's sharing, which a module may add. The host refuses a module whose version
// export names another layout than this build's, or is no function, before it calls anything else
// of it; a module without the version export is taken for version 1. It then hands a module that
// shares its shortage reserve its own, calls initialize and register when it loads the module
// (register returns 0 to accept, any other value refuses), and unregister and uninitialize when it
// unloads it, and takes its reserve back before it closes the module.
extern "C" {
__attribute__((visibility("default"))) uint32_t quorimagesdkplugin_interface_version();
__attribute__((visibility("default"))) void quorimagesdkplugin_initialize();
__attribute__((visibility("default"))) void quorimagesdkplugin_uninitialize();
__attribute__((visibility("default"))) int32_t
quorimagesdkplugin_register(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
__attribute__((visibility("default"))) void
quorimagesdkplugin_unregister(QuorImageSdk::Plugin::API::IQuorImageSdkPluginHost* host);
// The host's reserve of shortage records (Result::outOfMemory), for the module to take its
// shortage records from and give them back to instead of its own, so that those the host lets go
// of come back to it: `take` gives a record or null, `keep` returns 1 when it kept the record it is
// given and 0 when the caller is to delete it. Null functions give the module its own reserve back.
// Returns 1 when the module took them, 0 when it refuses them because `version` is not the layout
// it was built for (the records are the Result records of that layout). Any module that links the
// SDK may export it: it returns 0 for another version than kPluginInterfaceVersion, and otherwise
// passes take and keep to QuorImageSdk::useShortageReserveOf (QuorImageSdk/Types/ShortageReserveSharing.h)
// and returns 1.
__attribute__((visibility("default"))) uint32_t
quorimagesdkplugin_share_shortage_reserve(uint32_t version, void* (*take)(), int32_t (*keep)(void* record));
}

namespace QuorImageSdk::Plugin {

// The binary layout of everything that crosses between host and module: these entry points, the
// interfaces' virtual operations in their order, the values of the enums they pass, and the types
// they pass (Result and its heap record, SharedPtr, UUID, the value types), each of which both
// sides compile from their own copy of these headers. Two layouts have existed:
// - 1: the four entry points, with a Result that is one pointer to a heap record {int32_t code;
//   std::string message;} which its owner deletes and which is copied deep. The builds before the
//   version export had it, and a module of the four entry points alone is taken for it. This build
//   is of layout 1 again.
// - 2: layout 1 with a third member in Result's record that shared one never-deleted shortage record
//   between the sides, which a side of layout 1 deletes. A module reporting 2 is refused.
// A change that an older build would read otherwise takes a new number, together with the stored
// description of the layout that the test command compares the build with
// (src/QuorImageSdk/tests/abi/).
inline constexpr uint32_t kPluginInterfaceVersion = 1;

using PluginInterfaceVersionFunction = uint32_t (*)();
using PluginInitializeFunction = void (*)();
using PluginUninitializeFunction = void (*)();
using PluginRegisterFunction = int32_t (*)(API::IQuorImageSdkPluginHost* host);
using PluginUnregisterFunction = void (*)(API::IQuorImageSdkPluginHost* host);
using PluginShareShortageReserveFunction = uint32_t (*)(uint32_t version, void* (*take)(),
                                                        int32_t (*keep)(void* record));

inline constexpr const char* kPluginInterfaceVersionSymbol = "quorimagesdkplugin_interface_version";
inline constexpr const char* kPluginInitializeSymbol = "quorimagesdkplugin_initialize";
inline constexpr const char* kPluginUninitializeSymbol = "quorimagesdkplugin_uninitialize";
inline constexpr const char* kPluginRegisterSymbol = "quorimagesdkplugin_register";
inline constexpr const char* kPluginUnregisterSymbol = "quorimagesdkplugin_unregister";
inline constexpr const char* kPluginShareShortageReserveSymbol = "quorimagesdkplugin_share_shortage_reserve";

} // namespace QuorImageSdk::Plugin
