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
// always whole: a shortage of memory is thrown as Result::outOfMemory(), and so is any other
// exception than the refusals below, as its Result.
// A tree that no document the reader reads back can hold is refused by a thrown Result, and
// nothing is written: ResultCodeInvalidValue "Cannot write metadata XML: '<name>' is no XML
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
// (the root is level 1), and ResultCodeInvalidArgument "Cannot write metadata XML: the document
// would hold more than 100000 pieces of markup (elements, attributes, comments, CDATA sections and
// declarations), more than XML is read with." for a tree whose document would hold more than the
// reader takes (the declaration, the root's xmlns attribute, one element for each sub element and
// property, and the CDATA section of each empty text count; see kMaxXmlMarkup), and
// ResultCodeInvalidArgument "Cannot write metadata XML: the BlobArray values of the tree hold more
// than 100000 blobs, more than XML is read with." for a tree whose values of the members that the
// schema types BlobArray hold more blobs together than the reader reads (see kMaxXmlBlobs).
Types::SdkString metaElementToXml(const IMetaElement& root, bool abbreviate);

// Reads a document of exactly length bytes into a new tree in result. The root's tag must be
// defined by a built-in schema; each property text is typed by the category that schema gives
// it (texts of unknown elements become String values). Never throws: failures are returned
// (ResultCodeInvalidFormat for XML or value texts, ResultCodeInvalidArgument for an unknown root).
// Attributes are ignored, but a tag of more than 32 of them fails before the text is parsed, and
// so does a document of more than 100000 pieces of markup (elements, attributes, comments, CDATA
// sections, declarations and processing instructions: end tags and texts are not counted), a "&#"
// that starts no character reference to what XML carries, such as "&#1;",
// "&#xFFFE;" or "&#65", a DOCTYPE with an internal subset or with a ">" in a quoted literal, and
// an element after the root element's end (see checkXmlBeforeParsing). The texts of the items a
// schema types BlobArray may hold 100000 blobs together: beyond that the document fails
// (ResultCodeInvalidFormat "Failed to parse XML string. The BlobArray texts of the document hold
// more than 100000 blobs."), before the blob that passes the bound is made. An element name that is
// no XML name, or a text with a character XML cannot carry or bytes that are no UTF-8, fails too
// (ResultCodeInvalidFormat), so that the writer writes every tree that is read, but for names
// with a colon (they are read as written, and the writer refuses them) and for a tree read from a
// document near the bound of markup, whose document as written may hold more: the declaration, the
// root's xmlns attribute and a CDATA section for each empty text. result is left as it was
// when the text does not parse; after that it holds whatever was read before a failure.
Result metaElementFromXml(const char* text, size_t length, SharedPtr<IMetaElement>& result);

} // namespace QuorImageSdk::Metadata
