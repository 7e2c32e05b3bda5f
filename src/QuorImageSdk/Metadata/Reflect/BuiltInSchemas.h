#pragma once

#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"

#include <string_view>

namespace QuorImageSdk::Metadata::Reflect {

// The registry of the built-in metadata schemas: which descriptor describes a root element
// with a given tag, and in which namespace that tag is defined. The seven embedded texts are
// read once per process, on the first lookup from any thread; descriptors and namespace views
// handed out stay valid until the process ends. Tags are compared byte-wise. Both forms may be
// called from any thread and never throw a Result; a null tag or an unreadable text is logged
// at level 1 and found as nothing. A shortage of memory while the texts are read is thrown as
// std::bad_alloc, and the next lookup reads them again.

// True when a built-in schema defines tag as a global element; descriptor and targetNamespace
// are then set, otherwise left as they were.
bool findMetaDescriptor(const char* tag, const IMetaDescriptor*& descriptor, std::string_view& targetNamespace);

// The descriptor of tag, or null.
const IMetaDescriptor* findMetaDescriptor(const char* tag);

} // namespace QuorImageSdk::Metadata::Reflect
