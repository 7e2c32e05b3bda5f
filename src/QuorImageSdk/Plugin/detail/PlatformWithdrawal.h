#pragma once

#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Types/UUID.h"

namespace QuorImageSdk::Plugin {

// What the host calls on the loading thread for each platform whose device manager a module
// registered in its load or its unregister, before the module is closed: by unloadPlugins after the
// module's unregister and before its uninitialize, and by a load that refuses the module after its
// registrations are rolled back. It is called whether the module still held the platform,
// unregistered it itself, or had replaced another manager of the platform, which may hold it again
// then: objects made while the module's manager held it are the module's code. Whoever keeps objects
// that the platform's devices made releases them there, while the module's code is loaded. Null (the
// default) calls nothing.
using PlatformWithdrawal = void (*)(const Types::UUID& platform) noexcept;
void setPlatformWithdrawal(Host& host, PlatformWithdrawal withdrawal) noexcept;

} // namespace QuorImageSdk::Plugin
