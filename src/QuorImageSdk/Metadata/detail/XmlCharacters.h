#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QuorImageSdk::Metadata {

// Whether an XML 1.0 document can carry the code point (the Char production): tab, line feed,
// carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
bool isXmlCharacter(uint32_t codePoint);

// The byte position of the first character of text that an XML 1.0 document cannot carry, or
// npos when every character can be carried. Text must be UTF-8 in shortest form, without
// surrogates and nothing above U+10FFFF, and each of its code points an XML character
// (isXmlCharacter).
size_t findNonXmlCharacter(std::string_view text);

// Whether name is an XML 1.0 name (fifth edition), and so can stand as an element name that
// every XML parser reads: UTF-8 in shortest form, not empty, its first code point a
// NameStartChar (letters and most other characters of names, "_" and ":") and every other one
// a NameChar (those, digits, ".", "-", U+00B7, the combining marks U+0300 to U+036F and
// U+203F to U+2040).
bool isXmlElementName(std::string_view name);

// How many bytes of a name or a text a failure message of the metadata XML reader or writer quotes.
inline constexpr size_t kQuotedXmlBytes = 64;

// The longest start of text of at most limit bytes that does not end inside a UTF-8 character:
// a cut that falls on one of its continuation bytes moves back to the character's first byte.
std::string_view leadingCharacters(std::string_view text, size_t limit);

// A name as a failure message quotes it: its first kQuotedXmlBytes bytes, cut on a character
// boundary (leadingCharacters). Only that much of a zero-terminated name is looked at.
std::string quotedXmlName(std::string_view name);
std::string quotedXmlName(const char* name);

} // namespace QuorImageSdk::Metadata
