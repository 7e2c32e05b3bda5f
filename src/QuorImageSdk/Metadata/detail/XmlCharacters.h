#pragma once

#include <cstddef>
#include <string_view>

namespace QuorImageSdk::Metadata {

// The byte position of the first character of text that an XML 1.0 document cannot carry, or
// npos when every character can be carried. Text must be UTF-8 in shortest form, without
// surrogates and nothing above U+10FFFF; of the characters below U+0020 only tab, line feed and
// carriage return are allowed, and U+FFFE and U+FFFF are not.
size_t findNonXmlCharacter(std::string_view text);

// Whether name can stand as an element name that the reader reads back: carried by XML
// (findNonXmlCharacter), not empty, starting with a letter, "_", ":" or a character beyond
// ASCII, and going on with those, digits, "." and "-".
bool isXmlElementName(std::string_view name);

} // namespace QuorImageSdk::Metadata
