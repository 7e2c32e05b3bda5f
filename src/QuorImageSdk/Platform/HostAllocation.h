#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QuorImageSdk::Platform {

// What the allocators of host memory (plain and page-locked) share: the alignment rules of their
// blocks and the text of byte counts in their messages.

// Decimal text of a byte count that may exceed 64 bits; std::bad_alloc when memory is short.
std::string decimalByteCount(unsigned __int128 value);

// ResultCodeInvalidArgument "Alloc alignment value '<alignment>' is not a power of 2." unless alignment is a power
// of two or 0 (taken as 1).
Result checkAllocAlignment(uint64_t alignment);

// The alignment a block has to be placed at by hand within a larger allocation: host allocations
// come 16-byte aligned already, so up to 16 this is 1 and asks for no slack.
uint64_t alignmentToPlace(uint64_t alignment);

// Bytes from base to its next multiple of alignment (which is not 0).
size_t alignmentOffset(const void* base, uint64_t alignment);

} // namespace QuorImageSdk::Platform
