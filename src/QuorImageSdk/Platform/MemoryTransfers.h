#pragma once

#include "QuorImageSdk/Platform/IMemoryBlock.h"
#include "QuorImageSdk/Platform/ProxyStorageTaskFuture.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>

namespace QuorImageSdk::Platform {

// What the copies of every compute device share: the checks of their bounds, made before any
// byte moves, and the storage that keeps their blocks alive until the copy is done. The checks
// return success or ResultCodeInvalidArgument with the reason.

// "Target block is too small: <target size> < <source size>" unless target holds all of source.
Result checkTransferSize(const IMemoryBlock& source, const IMemoryBlock& target);

// height rows of widthBytes each, starting at the given row and column of both blocks. Each row
// must fit within its pitch ("Pitch is too small: ...", "Column offset and width exceed the
// pitch: ...") and all rows within their block ("Target or Source block is too small for pitch
// & height & offset"); a sum or product that overflows never fits.
Result checkTransfer2DBounds(const IMemoryBlock& source, const IMemoryBlock& target, size_t widthBytes, size_t height,
                             size_t sourceRow, size_t sourceColumnBytes, size_t sourcePitch, size_t targetRow,
                             size_t targetColumnBytes, size_t targetPitch);

// Storage holding the source (read-only) and the target block of a copy.
ProxyStorageTaskFuture::Storage keepTransferBlocksAlive(SharedPtr<const IMemoryBlock>&& source,
                                                        SharedPtr<IMemoryBlock>&& target);

} // namespace QuorImageSdk::Platform
