#pragma once

#include "QuorImageSdk/Plugin/Host.h"

namespace QuorImageSdk::Plugin {

// Whether loadPlugins, loadPluginFiles or unloadPlugins of the host runs. Only the thread that runs
// it may call the SDK meanwhile (Host.h), so a call that finds it set comes from that thread: the
// host's logger or a module's entry point, which may neither load nor unload, nor bring the SDK up
// or down.
bool isChangingModules(const Host& host) noexcept;

} // namespace QuorImageSdk::Plugin
