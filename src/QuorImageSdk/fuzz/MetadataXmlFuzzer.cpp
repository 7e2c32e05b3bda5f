// Fuzz input: a metadata XML document, and a recipe of a tree built through the element
// interface (see MetadataTreeRecipe.h); every input is both. A document that reads is validated
// against its built-in schema and written back, which must not be refused: the reader takes no
// name, text or depth that the writer refuses, but for names with a colon, which it takes as
// written and the writer refuses. A written document is always read back, whatever it holds: no
// refusal of the reader, for its memory or anything else, is taken. A tree of a recipe is written
// or refused with a thrown Result of the writer ("Cannot write metadata XML: ..."), the same
// written in full or abbreviated.
// Every tree the writer writes is written under a root that no schema defines as well, and the
// reader refuses that document for its root.
// A written document must read again into the same content: members may move into schema
// order, each property reads back as the reader types its item (the schema's category, String
// for a member the schema does not know) with the same text, floats rounding to their
// six-decimal text once and every other value of its item's category equal. Writing that tree
// must give the same document, and reading it once more the same tree hash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"

#include "MetadataTreeRecipe.h"

namespace {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;
using Reflect::IMetaDescriptor;

std::string toXml(const IMetaElement& root, bool abbreviate)
{
    const Types::SdkString text = metaElementToXml(root, abbreviate);
    return std::string(text.c_str(), text.size());
}

// The tree of a written document. Any failure to read it stops the run.
SharedPtr<IMetaElement> readBack(const std::string& text)
{
    SharedPtr<IMetaElement> tree;
    if (!metaElementFromXml(text.data(), text.size(), tree).isSuccess() || !tree)
        __builtin_trap();
    return tree;
}

std::string_view valueText(const IPropertyValue& value, std::string& storage)
{
    const Types::SdkString text = propertyValueToString(value, false);
    storage.assign(text.c_str(), text.size());
    return storage;
}

bool roundsToItsText(int category)
{
    return category == PropertyTypeCategoryFloat || category == PropertyTypeCategoryFloatArray;
}

// Whether the reader gives back the written value as read: as the category it types the member
// by, with the same text, and equal when the written value has that category.
bool readsBackAs(const IPropertyValue& written, const IPropertyValue& read, const IMetaDescriptor* member)
{
    const int category = member ? member->getTypeCategory() : PropertyTypeCategoryString;
    std::string first;
    std::string second;
    if (read.getTypeCategory() != category || valueText(written, first) != valueText(read, second)) {
        return false;
    }
    return written.getTypeCategory() != category || roundsToItsText(category) || written == read;
}

// The same tag, the same properties by name, each read back as readsBackAs says, and the same
// sub elements by tag and position among those of their tag. descriptor is a's schema item.
bool sameContent(const IMetaElement& a, const IMetaElement& b, const IMetaDescriptor* descriptor)
{
    if (std::string_view(a.getTag()) != b.getTag() || a.getPropertyCount() != b.getPropertyCount() ||
        a.getSubElementCount() != b.getSubElementCount()) {
        return false;
    }
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; a.getPropertyAt(i, name, value); ++i) {
        const SharedPtr<IPropertyValue> other = b.getProperty(name);
        if (!other || !readsBackAs(*value, *other, descriptor ? descriptor->findSubDescriptor(name) : nullptr)) {
            return false;
        }
    }
    for (size_t i = 0; i < a.getSubElementCount(); ++i) {
        const IMetaElement& sub = *a.getSubElement(i);
        size_t nth = 0;
        for (size_t j = 0; j < i; ++j) {
            nth += std::string_view(a.getSubElement(j)->getTag()) == sub.getTag() ? 1 : 0;
        }
        const IMetaElement* other = b.getSubElement(sub.getTag(), nth);
        if (!other || !sameContent(sub, *other, descriptor ? descriptor->findSubDescriptor(sub.getTag()) : nullptr)) {
            return false;
        }
    }
    return true;
}

bool hasColon(const char* name)
{
    return std::string_view(name).find(':') != std::string_view::npos;
}

// Whether a tag or property name anywhere in the tree holds a colon.
bool holdsNameWithColon(const IMetaElement& element)
{
    if (hasColon(element.getTag())) {
        return true;
    }
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; element.getPropertyAt(i, name, value); ++i) {
        if (hasColon(name)) {
            return true;
        }
    }
    for (size_t i = 0; i < element.getSubElementCount(); ++i) {
        if (holdsNameWithColon(*element.getSubElement(i))) {
            return true;
        }
    }
    return false;
}

// The writer's refusal of tree, written in full or abbreviated; success when it writes it. A
// refusal that is no Result of the writer, or that differs between the two, stops the run.
Result refusalOf(const IMetaElement& tree, std::string& written)
{
    Result refusal = Result::success();
    try {
        written = toXml(tree, false);
    } catch (const Result& thrown) {
        refusal = thrown;
    }
    try {
        toXml(tree, true);
        if (!refusal.isSuccess())
            __builtin_trap();
    } catch (const Result& thrown) {
        if (thrown.getCode() != refusal.getCode() || std::string_view(thrown.getMessage()) != refusal.getMessage())
            __builtin_trap();
    }
    if (!refusal.isSuccess() && !std::string_view(refusal.getMessage()).starts_with("Cannot write metadata XML: "))
        __builtin_trap();
    return refusal;
}

// The members of a tree that the writer writes, under a root that no schema defines: the writer
// writes them too (no schema types their texts), and the reader refuses the document for its root
// alone, leaving its result empty.
void checkUnknownRoot(const IMetaElement& tree)
{
    std::string written;
    if (!refusalOf(*tree.clone("fooRoot"), written).isSuccess())
        __builtin_trap();
    SharedPtr<IMetaElement> read;
    const Result refusal = metaElementFromXml(written.data(), written.size(), read);
    if (refusal.getCode() != ResultCodeInvalidArgument ||
        std::string_view(refusal.getMessage()) != "Unknown XML root element 'fooRoot'." || read)
        __builtin_trap();
}

// Writes tree, reads it back and writes it again; refusalAllowed tells whether the writer may
// refuse it.
void checkRoundTrip(const IMetaElement& tree, bool refusalAllowed)
{
    std::string written;
    if (const Result refusal = refusalOf(tree, written); !refusal.isSuccess()) {
        if (!refusalAllowed)
            __builtin_trap();
        return;
    }
    checkUnknownRoot(tree);
    const SharedPtr<IMetaElement> reread = readBack(written);
    if (!sameContent(tree, *reread, Reflect::findMetaDescriptor(tree.getTag())))
        __builtin_trap();

    const std::string rewritten = toXml(*reread, false);
    const SharedPtr<IMetaElement> again = readBack(rewritten);
    if (rewritten != written)
        __builtin_trap();
    if (computeMetaElementHash(*again) != computeMetaElementHash(*reread))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SharedPtr<IMetaElement> tree;
    if (metaElementFromXml(reinterpret_cast<const char*>(data), size, tree).isSuccess()) {
        validateMetaElementBySchema(*tree);
        checkRoundTrip(*tree, holdsNameWithColon(*tree));
    }
    checkRoundTrip(*TestSupport::buildTreeFromRecipe(data, size), true);
    return 0;
}
