// Names the member behind the metadata reader's refusal of a value text ("Failed to parse 'abc'
// to 'l'.", which quotes the text and names its type by a token alone), and the encoding of a
// document that the reader takes for an empty one.
#pragma once

#include "QuorImageSdk/Types/Result.h"

#include <filesystem>
#include <string_view>

namespace Road {

// The reader's `refusal` of the metadata file `path`, whose bytes are `document`, named with the
// file and, for a value text it could not parse, with the member that holds the text and the type
// it takes in words: "PATH: Property 'colorTemperature' is 'abc', not a whole number: Failed to
// parse 'abc' to 'l'." The member is the first element of the document whose text starts with the
// text quoted (the reader reads in document order); a text the document writes otherwise (with a
// character reference, say) leaves the member unnamed. A document written in UTF-16 or UTF-32 that
// starts with a zero byte, which the reader takes for an empty document, is named with its encoding
// and what tells it: "PATH is UTF-16 (a zero byte before each of its first characters), and metadata
// XML is read as UTF-8: Failed to parse XML string. XML parsing error: XML_ERROR_EMPTY_DOCUMENT."
QuorImageSdk::Result namedReadRefusal(const QuorImageSdk::Result& refusal, const std::filesystem::path& path,
                                      std::string_view document);

} // namespace Road
