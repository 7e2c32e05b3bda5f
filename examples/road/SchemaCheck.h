// A clip's metadata file checked against the built-in schema of its root element, so that a value
// outside its type is refused with the file, the member and what the schema allows, before any
// transform reads it.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <filesystem>

namespace Road {

// Throws a Result naming `path` when `element`, read from it, does not hold to its schema: the
// validator's code and message, followed, where the message names a member that its schema
// constrains, by what the schema allows for it ("exposureIndex takes a value from 1 to 4294967295").
// A shortage of memory is thrown as the Result it is, the file named.
void checkAgainstSchema(const QuorImageSdk::Metadata::IMetaElement& element, const std::filesystem::path& path);

} // namespace Road
