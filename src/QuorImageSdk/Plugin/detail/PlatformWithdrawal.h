#pragma once

#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Types/UUID.h"

namespace QuorImageSdk::Plugin {

// What the host calls on the loading thread for each platform whose device manager a module
// registered, once the platform is withdrawn and before the module is closed: by unloadPlugins after
// the module's unregister and before its uninitialize, and by a load that refuses the module after
// its registrations are rolled back. Whoever keeps objects that the platform's devices made releases
// them there, while the module's code is loaded. Null (the default) calls nothing.
using PlatformWithdrawal = void (*)(const Types::UUID& platform) noexcept;
void setPlatformWithdrawal(Host& host, PlatformWithdrawal withdrawal) noexcept;

} // namespace QuorImageSdk::Plugin
