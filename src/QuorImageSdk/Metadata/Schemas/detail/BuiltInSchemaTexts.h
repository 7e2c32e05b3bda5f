#pragma once

#include "QuorImageSdk/Metadata/Reflect/detail/SchemaText.h"

#include <span>

namespace QuorImageSdk::Metadata::Schemas {

// The seven metadata schema texts compiled into the library, in the order in which the
// built-in schema registry reads and searches them: RAW decoder parameters and user pixel
// mask, RAW picture track descriptor and frame capture set, core decoder parameters, core
// picture track descriptor and frame capture set, colour transforms, colour space and
// uncompressed picture metadata, pixel-format converter parameters.
std::span<const Reflect::SchemaText> builtInSchemaTexts() noexcept;

} // namespace QuorImageSdk::Metadata::Schemas
