#pragma once

#include <cstdint>

namespace QuorImageSdk {

// The records of out-of-memory Results (Result::outOfMemory) come from a reserve that each copy of
// the SDK's code keeps (Result.cpp). A module's copy may take them from the host's reserve and give
// them back to it instead, so that the records a module hands over find their way back to the
// reserve they came from when the host lets them go. A record is a Result's heap record as the
// plug-in interface's layout has it.

// Takes a record of the reserve; null when it is spent and the heap refuses a new one.
using ShortageRecordTake = void* (*)();
// Keeps a shortage record in the reserve: 1 when kept, 0 when the reserve has no room (the caller
// then deletes it).
using ShortageRecordKeep = int32_t (*)(void* record);

// This copy's own reserve, as another copy uses it. Both are lock-free and may be called from any
// thread.
void* takeShortageRecord() noexcept;
int32_t keepShortageRecord(void* record) noexcept;

// Makes this copy take and keep its shortage records through another copy's reserve; null
// functions return it to its own. Its own reserve is left as it is meanwhile. The functions must
// stay callable while they are in use.
void useShortageReserveOf(ShortageRecordTake take, ShortageRecordKeep keep) noexcept;

} // namespace QuorImageSdk
