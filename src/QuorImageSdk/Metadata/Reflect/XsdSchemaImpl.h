#pragma once

#include "QuorImageSdk/Metadata/Reflect/MetaDescriptor.h"
#include "QuorImageSdk/Metadata/Reflect/XsdSchema.h"

#include <functional>
#include <map>
#include <string>

namespace QuorImageSdk::Metadata::Reflect {

// Names map to descriptors in byte-wise order; an insertion never replaces an entry.
using XsdDescriptorMap = std::map<std::string, MetaDescriptor, std::less<>>;

struct XsdSchema::Impl {
    std::string targetNamespace;
    // The prefix the root binds to the XML Schema namespace.
    std::string xsdPrefix;
    // Named simple and complex types and named groups.
    XsdDescriptorMap types;
    // Global elements.
    XsdDescriptorMap elements;
};

} // namespace QuorImageSdk::Metadata::Reflect
