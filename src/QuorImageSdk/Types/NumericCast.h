#pragma once

#include <cstdint>

namespace QuorImageSdk::Types {

// Returns value as int when it fits; otherwise throws ResultCodeUnknownError
// "Failed to cast value '<value>' to <type name of int>.".
int32_t checkedCastToInt(int64_t value);

} // namespace QuorImageSdk::Types
