#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>

namespace QuorImageSdk::Metadata {

// A new root element (counter 1) with a copy of tag and no properties or sub elements. A null
// tag throws std::logic_error; a shortage of memory throws std::bad_alloc.
SharedPtr<IMetaElement> createMetaElement(const char* tag);

// A 64-bit hash of the whole tree: tag, then each property's name and value, then each sub
// element, depth first, into one running seed. Stable within one process only; never store it.
// A shortage of memory throws std::bad_alloc.
uint64_t computeMetaElementHash(const IMetaElement& element);

// Lays source over target: each source property is set on target (sharing the value), each
// source sub element is merged into target's sub element of the same tag, or a clone of it is
// appended when target has none. A tag that occurs more than once in source, or more than once
// in target where source has it, fails with ResultCodeInvalidFormat; a null sub element with ResultCodeInvalidState. A
// failure leaves what was merged before it in place; a shortage of memory gives the out-of-memory
// Result, and merging again completes the merge.
Result mergeMetaElements(IMetaElement& target, const IMetaElement& source);

} // namespace QuorImageSdk::Metadata
