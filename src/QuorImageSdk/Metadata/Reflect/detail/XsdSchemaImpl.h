#pragma once

#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"

#include <cstddef>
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
    // The descriptors that reading has made so far, each copy of a type counted again.
    size_t descriptorCount = 0;
};

} // namespace QuorImageSdk::Metadata::Reflect
