#pragma once

#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchemaImpl.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Reflect {

// The most descriptors that reading one schema text may make, counting each copy of a type that
// an element, a restriction or an extension takes. Copies are deep, so a text of types that
// each hold two elements of the previous one doubles its descriptors with every type; the
// limit stops such a text long before it fills the memory; no built-in schema makes more than
// a few hundred.
constexpr size_t kMaxSchemaDescriptors = size_t(1) << 18;

// Reads one schema text of exactly length bytes (a subset of XML Schema 1.0: elements, simple
// and complex types, restrictions, lists, extensions, sequence, choice and all groups) into
// schema. Stops at the first unsupported or faulty construct by throwing a Result whose
// message names it and, mostly, its line; schema is then unfinished and must be discarded. A
// text that would make more than kMaxSchemaDescriptors descriptors throws ResultCodeOperationNotSupported.
void readSchemaText(XsdSchema::Impl& schema, const char* text, size_t length);

} // namespace QuorImageSdk::Metadata::Reflect
