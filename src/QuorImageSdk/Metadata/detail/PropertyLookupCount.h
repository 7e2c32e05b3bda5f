#pragma once

#include <cstddef>

namespace QuorImageSdk::Metadata {

// The stored property names that the lookups of setProperty on elements of createMetaElement
// compared with the names they looked for, on the calling thread since it started: a lookup through
// an element's index counts one. A count of work, so that a test shows that setting n properties
// does work in proportion to n, whatever the machine's load.
size_t propertyNamesComparedOnThisThread() noexcept;

} // namespace QuorImageSdk::Metadata
