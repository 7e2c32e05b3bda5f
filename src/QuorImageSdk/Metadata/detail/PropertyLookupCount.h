#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstddef>

namespace QuorImageSdk::Metadata {

// The stored property names that the lookups of setProperty on element (an element of
// createMetaElement) compared with the names they looked for, over the element's life: a lookup
// through the element's index counts one. A count of work, so that a test shows that setting n
// properties does work in proportion to n, whatever the machine's load; 0 for an element of
// another implementation.
size_t propertyNamesCompared(const IMetaElement& element);

} // namespace QuorImageSdk::Metadata
