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

// Reading a document may take at most this many bytes of memory for each of its bytes, plus
// kXmlReadingAllowance: what the parser and the tree make of it is charged to a ReadingBudget
// before it is made, and a document whose charges pass its budget is refused. The figure is the
// one that every document the writer writes, and every document the schemas allow in any text
// form XML allows, stays within: the costliest of them is a BlobArray of one-byte blobs, three
// bytes of text ("0a ") for a blob that holds some 200 bytes as the allocator counts them.
inline constexpr size_t kXmlReadingBytesPerByte = 80;
// Covers what any document costs (the parser's first blocks, the root, the text stream that reads
// an array) and the largest BlobArray items of the schemas (512 blobs), however short their words.
inline constexpr size_t kXmlReadingAllowance = size_t{1} << 20;

// The charges, each at least what it costs, counted as the bytes asked of the allocator and 32
// more for each block (its own share). The parser copies the document (1 byte a byte) and makes a
// node of each piece of markup (an element, an attribute, a comment, a CDATA section, a declaration,
// a processing instruction, any other "<!" markup; end tags are none) and of each text between two
// of them: 80 to 120 bytes in its pools of 4 KiB blocks.
inline constexpr size_t kXmlParserNodeCharge = 128;
// A sub element or a property of the tree and its value: some 220 to 270 bytes.
inline constexpr size_t kXmlMemberCharge = 320;
// Each byte of a member's name and text: the copies made while it is read, and the value made of
// it (a String's text, a UInt16Array's numbers of at least 2 text bytes each, a BlobArray's bytes).
inline constexpr size_t kXmlTextByteCharge = 8;
// Each byte of a FloatArray text besides: a float takes at least 2 text bytes ("1 ", "1-2" is two),
// and 16 bytes at the most while the array is read (4 in the value, 12 in the growing list of
// numbers it is made from).
inline constexpr size_t kXmlFloatArrayTextByteCharge = 8;
// Each blob of a BlobArray text beyond its text: its handle (56 bytes as the allocator counts it),
// its shared vector (72), a block of up to 24 bytes (56) and its place in the array (8), which is
// made at its size: 192 bytes, and the one blob being read.
inline constexpr size_t kXmlBlobCharge = 208;

// The memory a document's reading may still take: kXmlReadingBytesPerByte for each of its bytes
// and kXmlReadingAllowance.
class XmlReadingBudget {
public:
    explicit XmlReadingBudget(size_t documentBytes) noexcept;

    // Takes bytes from what is left; throws ResultCodeInvalidFormat "Failed to parse XML string.
    // Reading the document would take more than 80 times its <n> bytes in memory: it holds too
    // many <what> for its size." when they are more than that.
    void charge(size_t bytes, std::string_view what);

private:
    size_t m_documentBytes;
    size_t m_left;
};

// Checks the document's text before the parser reads it, in one pass, as the parser reads it:
// tags are found as the parser finds them (the declaration, comments, CDATA sections and other
// "<!" markup are passed over), every quoted value inside a tag is counted as an attribute, and
// the nesting of elements is followed as the parser nests them (a tag that ends "/>" after its
// name is an empty element, "</x/>" as well as "<x/>"; one that starts "</" otherwise is an end
// tag, white space allowed after the "<"). Charges budget the parser's
// copy of the document and kXmlParserNodeCharge for each piece of markup and each text holding
// more than white space, before the parser has made a node (what = "pieces of markup and texts").
// Throws ResultCodeInvalidFormat
// - "Failed to parse XML string. The document holds a zero byte at byte <n>, which XML cannot
//   carry." for a zero byte after the first (the parser would end the document there and drop
//   what follows; a document that starts with one is the parser's empty document);
// - "Failed to parse XML string. XML element '<name>' carries more than 32 attributes." (the
//   name quoted up to its first 64 bytes, cut on a character boundary: quotedXmlName) when a tag carries more than kMaxXmlAttributesPerTag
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
// - "Failed to parse XML string. XML element '<name>' at byte <n> lies <d> levels deep, more than
//   the 98 levels XML is read to." (the name quoted as above) for an empty-element tag below
//   kMaxXmlElementDepth, which the parser takes where it refuses any other element, and which the
//   writer, which writes start and end tags, could not write back.
void checkXmlBeforeParsing(std::string_view text, XmlReadingBudget& budget);

} // namespace QuorImageSdk::Metadata
