#pragma once

#include <cstddef>
#include <string_view>

namespace QuorImageSdk::Metadata {

// What the metadata XML reader takes, shared with the writer so that it never writes a document
// the reader refuses.

// The deepest nesting of elements the XML parser reads: the root is level 1, and an element one
// level deeper would fail with XML_ELEMENT_DEPTH_EXCEEDED.
inline constexpr size_t kMaxXmlElementDepth = 98;

// The most attributes a start or end tag may carry. No schema declares an attribute; documents
// carry namespace declarations and schema hints (xmlns, xmlns:*, xsi:*), which the reader
// ignores. The parser looks each new attribute up among the ones before it in its tag, so a tag
// of many attributes costs time that grows with the square of their count.
inline constexpr size_t kMaxXmlAttributesPerTag = 32;

// The most pieces of markup a document may hold: elements, attributes, comments, CDATA sections,
// declarations and processing instructions (end tags are not counted). The parser makes a node of
// each (about 120 bytes), and of each text between two of them, and the reader a meta element or a
// property of each element, so these, not the document's bytes, decide most of what reading it
// costs: a document of 4-byte empty elements would take over 30 times its size in the parser
// alone, and some 80 times in the tree. The schemas' documents hold some hundreds; a user pixel
// mask holds three for each pixel it marks.
inline constexpr size_t kMaxXmlMarkup = 100000;

// The most blobs the BlobArray texts of a document may hold together. The reader makes a blob of
// its own of each word of such a text (about 130 bytes for a word of two hex digits and its blank);
// the schemas' BlobArray items hold at most 512.
inline constexpr size_t kMaxXmlBlobs = 100000;

// Checks the document's text before the parser reads it, in one pass up to its first zero byte,
// as the parser reads it: tags are found as the parser finds them (the declaration, comments,
// CDATA sections and other "<!" markup are passed over), every quoted value inside a tag is
// counted as an attribute, and the nesting of elements is followed. Throws ResultCodeInvalidFormat
// - "Failed to parse XML string. XML element '<name>' carries more than 32 attributes." (the
//   name quoted up to its first 64 bytes) when a tag carries more than kMaxXmlAttributesPerTag
//   attributes;
// - "Failed to parse XML string. The character reference at byte <n> is no reference to a
//   character that XML carries." when a "&#" that the parser decodes, in a text or a quoted
//   value, starts no well-formed character reference or one to a code point that is no XML
//   character (see isXmlCharacter): the parser would make it a character that no document
//   carries, a zero byte that ends the text, nothing or another character, or keep it as text
//   after a search that makes its time grow with the square of the text's length;
// - "Failed to parse XML string. The DOCTYPE at byte <n> has an internal subset, which the
//   reader does not take." and "... holds a '>' in a quoted literal, which the reader does not
//   take.": the parser ends a DOCTYPE at its first ">" and reads the rest as the document's
//   markup, where XML reads a ">" of the internal subset or of a quoted literal as part of the
//   DOCTYPE (no document of the system carries an internal subset);
// - "Failed to parse XML string. XML element '<name>' at byte <n> follows the end of the root
//   element." (the name quoted as above) for a second root element, which the parser takes;
// - "Failed to parse XML string. The document holds more than 100000 pieces of markup (elements,
//   attributes, comments, CDATA sections and declarations)." once it counts more than
//   kMaxXmlMarkup of them, before the parser has made a node.
void checkXmlBeforeParsing(std::string_view text);

} // namespace QuorImageSdk::Metadata
