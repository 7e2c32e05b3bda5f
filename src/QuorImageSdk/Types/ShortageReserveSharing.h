#pragma once

#include <cstdint>

namespace QuorImageSdk {

// The records of out-of-memory Results (Result::outOfMemory) come from a reserve that each copy of
// the SDK's code keeps (the host's, and each module's that links the SDK). A module that exports
// quorimagesdkplugin_share_shortage_reserve (Plugin/PluginEntryPoints.h) passes the host's two
// functions on to useShortageReserveOf, so that its copy takes its shortage records from the host's
// reserve and gives them back to it: the records it hands over then come back to the reserve they
// were taken from when the host lets them go. A record is a Result's heap record as the plug-in
// interface's layout has it.

// Takes a record of the reserve; null when it is spent and the heap refuses a new one.
using ShortageRecordTake = void* (*)();
// Keeps a shortage record back in the reserve that gave it out: 1 when kept, 0 when that reserve did
// not give it out or has a new record in its place (the caller then deletes it).
using ShortageRecordKeep = int32_t (*)(void* record);

// Makes this copy take and keep its shortage records through another copy's reserve; null
// functions return it to its own. Its own reserve is left as it is meanwhile, and a record it gave
// out still goes back to it. The functions must stay callable while they are in use. Allocates
// nothing and may be called from any thread.
void useShortageReserveOf(ShortageRecordTake take, ShortageRecordKeep keep) noexcept;

} // namespace QuorImageSdk
