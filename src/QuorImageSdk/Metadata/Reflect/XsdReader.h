#pragma once

#include "QuorImageSdk/Metadata/Reflect/XsdSchemaImpl.h"

#include <cstddef>

namespace QuorImageSdk::Metadata::Reflect {

// Reads one schema text of exactly length bytes (a subset of XML Schema 1.0: elements, simple
// and complex types, restrictions, lists, extensions, sequence, choice and all groups) into
// schema. Stops at the first unsupported or faulty construct by throwing a Result whose
// message names it and, mostly, its line; schema is then unfinished and must be discarded.
void readSchemaText(XsdSchema::Impl& schema, const char* text, size_t length);

} // namespace QuorImageSdk::Metadata::Reflect
