// Fuzz input: a metadata XML document. A document that reads is validated against its built-in
// schema and written back, which must not be refused: the reader takes no name, text or depth
// that the writer refuses, but for names with a colon, which it takes as written and the writer
// refuses. The written document must read again into the same content (members may move into
// schema order and floats round to their six-decimal text once); writing that tree must give
// the same document, and reading it once more the same tree hash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"

namespace {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;

std::string toXml(const IMetaElement& root, bool abbreviate)
{
    const Types::SdkString text = metaElementToXml(root, abbreviate);
    return std::string(text.c_str(), text.size());
}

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

// The same tag, the same properties by name with the same category and text, and the same sub
// elements by tag and position among those of their tag.
bool sameContent(const IMetaElement& a, const IMetaElement& b)
{
    if (std::string_view(a.getTag()) != b.getTag() || a.getPropertyCount() != b.getPropertyCount() ||
        a.getSubElementCount() != b.getSubElementCount()) {
        return false;
    }
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    std::string first;
    std::string second;
    for (size_t i = 0; a.getPropertyAt(i, name, value); ++i) {
        const SharedPtr<IPropertyValue> other = b.getProperty(name);
        if (!other || other->getTypeCategory() != value->getTypeCategory() ||
            valueText(*value, first) != valueText(*other, second)) {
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
        if (!other || !sameContent(sub, *other)) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SharedPtr<IMetaElement> tree;
    if (!metaElementFromXml(reinterpret_cast<const char*>(data), size, tree).isSuccess())
        return 0;
    validateMetaElementBySchema(*tree);
    std::string written;
    try {
        toXml(*tree, true);
        written = toXml(*tree, false);
    } catch (const Result&) {
        if (holdsNameWithColon(*tree))
            return 0;
        __builtin_trap();
    }
    const SharedPtr<IMetaElement> reread = readBack(written);
    if (!sameContent(*tree, *reread))
        __builtin_trap();

    const std::string rewritten = toXml(*reread, false);
    const SharedPtr<IMetaElement> again = readBack(rewritten);
    if (rewritten != written)
        __builtin_trap();
    if (computeMetaElementHash(*again) != computeMetaElementHash(*reread))
        __builtin_trap();
    return 0;
}
