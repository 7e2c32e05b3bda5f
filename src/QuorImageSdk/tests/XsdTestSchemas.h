#pragma once

#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchemaImpl.h"
#include "QuorImageSdk/Types/Result.h"

#include <string>

namespace TestSupport {

// A schema text whose root, on line 1, binds "xs" to XML Schema and has the target namespace
// "urn:test"; body starts on line 2.
std::string wrapSchema(const std::string& body);

// Reads text into schema; the Result thrown by the reader, or success.
QuorImageSdk::Result readSchemaInto(QuorImageSdk::Metadata::Reflect::XsdSchema::Impl& schema, const std::string& text);

// The shapes of a map's descriptors in name order, joined by ";".
std::string describeDescriptors(const QuorImageSdk::Metadata::Reflect::XsdDescriptorMap& descriptors);

} // namespace TestSupport
