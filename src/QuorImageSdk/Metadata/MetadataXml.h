#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/Result.h"
#include "QuorImageSdk/Types/SdkString.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstddef>

namespace QuorImageSdk::Metadata {

// Metadata XML: one document per meta element tree. Leaf elements with text are properties,
// other elements sub elements.

// The document of a tree: the declaration line, then the root (with the xmlns attribute of the
// built-in schema that defines its tag, if any) indented by 4 spaces per level, one line per
// property and per start or end tag. Members the schema knows come first in schema order, so
// that the document follows the schema's sequence: the members of a choice stand where the
// choice does (properties, then sub elements, each in the element's order). Members the schema
// does not know follow in the element's order, properties before sub elements. Value texts are
// those of propertyValueToString with abbreviate; "&", "<" and ">" in them are written as entity
// references, carriage returns and texts of white space only as character references, and the
// empty text as an empty CDATA section, so that every text of a document written without
// abbreviate reads back unchanged. A document written with abbreviate is for people: its long
// Blob, BlobArray, FloatArray and UInt16Array texts are shortened, the reader refuses them where a
// schema types the item so, and reads them as other String values elsewhere. The refusals below
// judge the full texts, whatever abbreviate says.
// Writing takes time linear in the tree's size, whatever its shape. The document returned is
// always whole: a shortage of memory is thrown as Result::outOfMemory() (code 1 "std::exception
// 'std::bad_alloc' occurred"), never as std::bad_alloc, and nothing is written.
// A root whose tag no built-in schema defines is written without the xmlns attribute, all its
// members in the element's own order, properties before sub elements; no schema types its texts,
// so only its names and its depth are checked (below). The reader refuses that document
// (ResultCodeInvalidArgument "Unknown XML root element '<tag>'."): it is the one kind of document
// the writer writes that its reader refuses. Of every other root, what the writer writes, the
// reader reads back: the same tree, floats as their six-decimal text, whatever its counts of
// members, blobs and numbers (the reader's bound below is one that every document the writer
// writes meets). A tree that no document the reader reads back can hold is refused by a thrown
// Result, and nothing is written (names and texts are quoted up to their first 64 bytes, cut on a
// character boundary): ResultCodeInvalidValue "Cannot write metadata XML: '<name>' is no XML
// element name." for a tag or property name that is no XML 1.0 name (see isXmlElementName),
// ResultCodeInvalidValue "Cannot write metadata XML: '<name>' holds a colon, which XML namespaces
// reserve for prefixes." for a tag or property name with a colon, which namespace-aware parsers
// refuse, ResultCodeInvalidValue "Cannot write metadata XML: property '<name>' of '<tag>' is a sub
// element in its schema, so it would not read back." (or "sub element '<name>' of '<tag>' is a
// property in its schema, ...") for a member whose name the schema of its element gives the
// other form,
// ResultCodeInvalidValue "Cannot write metadata XML: property '<name>' of '<tag>' holds a value of
// type <type>, where its schema gives <category>, so it would not read back." for a property of a
// category other than its schema's, where the schema types it other than String (the reader
// types the text by the schema's category), ResultCodeInvalidValue "Cannot write metadata XML:
// property '<name>' of '<tag>' has the text '<text>', which does not read back." (or "..., which
// reads back as another value.") for a value of such an item whose full text does not parse
// back into it: an empty FloatArray, a BlobArray holding an empty Blob, an Int beyond the signed
// 64-bit range (a text of more than 64 bytes is quoted as its first 64 and "..."). Texts of
// String items and of members the schema does not know read back as String values of the same
// text.
// ResultCodeInvalidValue "Cannot write metadata XML: the text of property '<name>' holds a
// character that XML cannot carry, or bytes that are no UTF-8, at byte <n>." for a value text with a control character
// other than tab, line feed and carriage return, U+FFFE, U+FFFF or bytes that are no UTF-8, and
// ResultCodeInvalidArgument "Cannot write metadata XML: element '<name>' lies <n> levels deep,
// more than the 98 levels XML is read to." for an element or property element below level 98
// (the root is level 1), where the reader refuses it too. No count of members, markup or blobs is
// refused: every tree the reader reads is written, and whatever its root, the writer refuses a
// tree only as said here.
Types::SdkString metaElementToXml(const IMetaElement& root, bool abbreviate);

// Reads a document of exactly length bytes into a new tree in result. The root's tag must be
// defined by a built-in schema; each property text is typed by the category that schema gives
// it (texts of unknown elements become String values). Never throws: failures are returned
// (ResultCodeInvalidFormat for XML or value texts, ResultCodeInvalidArgument for an unknown root).
// Attributes are ignored, but a tag of more than 32 of them fails before the text is parsed, and
// so does a "&#" that starts no character reference to what XML carries, such as "&#1;",
// "&#xFFFE;" or "&#65", a DOCTYPE with an internal subset or with a ">" in a quoted literal, and
// an element after the root element's end (see checkXmlBeforeParsing).
// The document is its length bytes: a zero byte after the first fails
// (ResultCodeInvalidFormat "Failed to parse XML string. The document holds a zero byte at byte
// <n>, which XML cannot carry."), and so does an empty-element tag below level 98 ("... XML
// element '<name>' at byte <n> lies <d> levels deep, more than the 98 levels XML is read to."),
// which the writer could not write back ("</x/>" is an empty-element tag as "<x/>" is: the parser
// reads it so). Names quoted in failure messages are cut to their first 64 bytes, on a character
// boundary.
// Reading takes memory in proportion to the document, whatever its shape: at most 80 times its
// length and 1 MiB at its peak (counted as the bytes the allocator holds for it and 32 more a
// block). What the parser and the tree make of the document is charged before it is made (see
// XmlReadingBudget: each piece of markup and text the parser makes a node of, each member, each
// byte of a member's name and text, each blob of a BlobArray text, each byte of a FloatArray
// text), and a document whose charges pass that bound fails (ResultCodeInvalidFormat "Failed to
// parse XML string. Reading the document would take more than 80 times its <n> bytes in memory:
// it holds too many <what> for its size.", what being "pieces of markup and texts" before the
// parser runs, "members (sub elements and properties)", "blobs in its BlobArray texts" or
// "numbers in its FloatArray texts" while the tree is made). The figure is the one every document
// the writer writes and every document the schemas allow, in any text form XML allows, meets
// (not that each is read: the value parsers take one form of each value, so "800 " with a trailing
// blank or a Bool written "1" is refused as a value text, and an empty Blob element for want of a
// text): the costliest of them, a BlobArray of one-byte blobs (3 bytes of text for some 200 bytes of memory),
// takes some 67 times its size. No count is capped otherwise. An element name that is no XML name,
// or a text that becomes a value (an element's text before its first child element) with a
// character XML cannot carry or bytes that are no UTF-8, fails too (ResultCodeInvalidFormat), so
// that the writer writes every tree that is read, but for names with a colon (they are read as
// written, and the writer refuses them); the document written of a tree read reads back. Texts
// that become no part of the tree (an element's text after its first child element, the root's
// own text, text outside the root) are passed over unchecked. result is left as
// it was when the text does not parse; after that it holds whatever was read before a failure.
Result metaElementFromXml(const char* text, size_t length, SharedPtr<IMetaElement>& result);

} // namespace QuorImageSdk::Metadata
