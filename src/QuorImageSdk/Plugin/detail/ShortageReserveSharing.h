#pragma once

#include "QuorImageSdk/Plugin/PluginEntryPoints.h"
#include "QuorImageSdk/Plugin/detail/DynamicModule.h"

namespace QuorImageSdk::Plugin {

// Hands a loaded module that exports the shortage reserve's sharing this copy's reserve of
// shortage records, so that the records it hands over come back to the reserve they were taken
// from when the host lets them go, and returns the export; null for a module without it, which
// keeps its own reserve. An export that is not a function is the module's refusal
// (moduleLoadFailure).
PluginShareShortageReserveFunction shareShortageReserve(const DynamicModule& module);

// Gives a module that was handed this copy's reserve its own back, before the module is closed;
// nothing for a null export.
void stopSharingShortageReserve(PluginShareShortageReserveFunction share) noexcept;

} // namespace QuorImageSdk::Plugin
