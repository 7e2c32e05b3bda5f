#pragma once

#include "QuorImageSdk/Types/ShortageReserveSharing.h"

#include <cstdint>

namespace QuorImageSdk {

// This copy's own reserve of shortage records, as another copy uses it (the host hands these to a
// module's export). Both are lock-free and may be called from any thread.
void* takeShortageRecord() noexcept;
int32_t keepShortageRecord(void* record) noexcept;

} // namespace QuorImageSdk
