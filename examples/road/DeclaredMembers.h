// The members of a clip's metadata that its schema declares: what the road's transforms read. The
// schemas of the capture set and the picture track descriptor admit any further member through a
// wildcard (camera-specific keys, say), which the transforms never read and which would otherwise
// go with the clip's metadata into every stage that copies it.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"

namespace Road {

// The sub descriptor that `descriptor` declares for a member named `name`; null for a name it
// admits only through its wildcard, or not at all.
const QuorImageSdk::Metadata::Reflect::IMetaDescriptor*
declaredMember(const QuorImageSdk::Metadata::Reflect::IMetaDescriptor& descriptor, const char* name);

// A new tree of the members of `element` that `schema`, the descriptor of its tag, declares, at every
// level, in their order, sharing their values. A shortage of memory is thrown as the metadata
// interface throws it.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
declaredMembers(const QuorImageSdk::Metadata::IMetaElement& element,
                const QuorImageSdk::Metadata::Reflect::IMetaDescriptor& schema);

} // namespace Road
