#pragma once

#include "QuorImageSdk/Plugin/Host.h"
#include "QuorImageSdk/Types/UUID.h"

namespace QuorImageSdk::Plugin {

// What the host's unloadPlugins calls, on its own thread, for each platform whose device manager a
// module registered, after the module's unregister and before its uninitialize: whoever keeps
// objects that the platform's devices made releases them there, while the module's code is loaded.
// Null (the default) calls nothing.
using PlatformWithdrawal = void (*)(const Types::UUID& platform) noexcept;
void setPlatformWithdrawal(Host& host, PlatformWithdrawal withdrawal) noexcept;

} // namespace QuorImageSdk::Plugin
