/*
 * Turns any byte string into a metadata tree, so every fuzzer input gives a tree to work on.
 * RecipeBytes hands out the bytes in order and gives zeros once they run out. buildTreeFromRecipe
 * picks a root, then repeats steps until the bytes are used up: set a property, open a
 * sub-element, or go back to the parent. A stack of Place entries pairs each element with its
 * schema item, or null when the schema has none. The value helpers read as many bytes as each
 * category needs.
 */
#include "MetadataTreeRecipe.h"

#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/Result.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace TestSupport {

namespace {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;
using Reflect::IMetaDescriptor;

class RecipeBytes {
public:
    RecipeBytes(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // Each step of buildTreeFromRecipe reads at least one byte, so its loop always ends once this
    // turns true.
    bool done() const { return m_pos >= m_size; }

    // Past the end, this answers 0 without advancing, so a value cut short is completed with
    // zeros.
    uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    // The next sizeof(T) bytes as a T, in the machine's order.
    template <typename T>
    T next()
    {
        // Reading through next() zero-fills a T that runs past the end. memcpy then rebuilds the
        // value in the machine's byte order.
        uint8_t bytes[sizeof(T)];
        for (uint8_t& byte : bytes) {
            byte = next();
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    std::vector<uint8_t> nextBytes(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        for (uint8_t& byte : bytes) {
            byte = next();
        }
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads count elements of sizeof(Element) bytes each; a FloatArray of 2 uses 8 bytes.
template <typename T, typename Element>
T arrayOf(RecipeBytes& bytes, size_t count)
{
    std::vector<Element> elements(count);
    for (Element& element : elements) {
        element = bytes.next<Element>();
    }
    return T(elements.data(), elements.size());
}

Types::Blob blobOf(RecipeBytes& bytes, size_t size)
{
    const std::vector<uint8_t> data = bytes.nextBytes(size);
    return Types::Blob(data.data(), data.size());
}

SharedPtr<IPropertyValue> intValue(RecipeBytes& bytes)
{
    // The width byte picks one of eight integer types. All 8 raw bytes are always read, and
    // narrower types keep only the low part: width 1 with raw 0x1234 gives 0x34.
    const uint8_t width = bytes.next() % 8;
    const auto raw = bytes.next<uint64_t>();
    switch (width) {
    case 0:
        return makePropertyValue(static_cast<signed char>(raw));
    case 1:
        return makePropertyValue(static_cast<unsigned char>(raw));
    case 2:
        return makePropertyValue(static_cast<short>(raw));
    case 3:
        return makePropertyValue(static_cast<unsigned short>(raw));
    case 4:
        return makePropertyValue(static_cast<int>(raw));
    case 5:
        return makePropertyValue(static_cast<unsigned int>(raw));
    case 6:
        return makePropertyValue(static_cast<long>(raw));
    default:
        return makePropertyValue(static_cast<unsigned long>(raw));
    }
}

SharedPtr<IPropertyValue> rationalValue(RecipeBytes& bytes)
{
    const auto numerator = bytes.next<int64_t>();
    const auto denominator = bytes.next<int64_t>();
    // A pair the Rational constructor throws for becomes 0/1, so every recipe still yields a
    // value.
    try {
        return makePropertyValue(Types::Rational(numerator, denominator));
    } catch (const Result&) {
        return makePropertyValue(Types::Rational(0, 1));
    }
}

SharedPtr<IPropertyValue> valueOfCategory(int category, RecipeBytes& bytes)
{
    switch (category) {
    case PropertyTypeCategoryInt:
        return intValue(bytes);
    case PropertyTypeCategoryFloat:
        return makePropertyValue(bytes.next<float>());
    case PropertyTypeCategoryRational:
        return rationalValue(bytes);
    case PropertyTypeCategoryBool:
        // Only the lowest bit decides.
        return makePropertyValue((bytes.next() & 1) != 0);
    case PropertyTypeCategoryString: {
        // A length byte is followed by that many bytes, so strings are 0 to 255 bytes long.
        const std::vector<uint8_t> text = bytes.nextBytes(bytes.next());
        return makePropertyValue(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    }
    case PropertyTypeCategoryBlob:
        return makePropertyValue(blobOf(bytes, bytes.next()));
    case PropertyTypeCategoryBlobArray: {
        Types::BlobArray blobs;
        // Up to 7 Blobs, each of 0 to 7 bytes.
        for (size_t count = bytes.next() % 8; count > 0; --count) {
            blobs.push_back(blobOf(bytes, bytes.next() % 8));
        }
        return makePropertyValue(blobs);
    }
    case PropertyTypeCategoryFloatArray:
        return makePropertyValue(arrayOf<Types::FloatArray, float>(bytes, bytes.next() % 8));
    case PropertyTypeCategoryUInt16Array:
        return makePropertyValue(arrayOf<Types::UInt16Array, uint16_t>(bytes, bytes.next() % 8));
    // Any category not matched above, UUID included, reads UUID::size() bytes as a UUID.
    default:
        return makePropertyValue(Types::UUID(bytes.nextBytes(Types::UUID::size()).data(), Types::UUID::size()));
    }
}

// A name of the current element's schema item's members or of kRecipeOtherNames.
const char* nameOf(uint8_t choice, const IMetaDescriptor* descriptor)
{
    const size_t members = descriptor ? descriptor->getSubDescriptorCount() : 0;
    // With 3 members and 2 other names, choice 7 gives index 2, a member, and choice 9 gives index
    // 4, the second other name. Without a descriptor, only the other names can be chosen.
    const size_t index = choice % (members + std::size(kRecipeOtherNames));
    return index < members ? descriptor->getSubDescriptor(index)->getName() : kRecipeOtherNames[index - members];
}

int categoryOf(uint8_t choice, const IMetaDescriptor* member)
{
    // An odd choice with a known, non-element member keeps the schema's category. Otherwise the
    // category comes from the choice alone: choice 6 gives PropertyTypeCategoryInt + 3.
    if ((choice & 1) != 0 && member && member->getTypeCategory() != PropertyTypeCategoryElement) {
        return member->getTypeCategory();
    }
    return PropertyTypeCategoryInt + (choice / 2) % PropertyTypeCategoryUUID;
}

// An element the recipe stands in and its schema item, if any.
struct Place {
    IMetaElement* element;
    const IMetaDescriptor* descriptor;
};

} // namespace

SharedPtr<IMetaElement> buildTreeFromRecipe(const uint8_t* data, size_t size)
{
    RecipeBytes bytes(data, size);
    // An empty recipe reads 0 here, giving the first root and no steps.
    const char* rootTag = kRecipeRoots[bytes.next() % std::size(kRecipeRoots)];
    SharedPtr<IMetaElement> root = createMetaElement(rootTag);
    std::vector<Place> path{{root.get(), Reflect::findMetaDescriptor(rootTag)}};
    while (!bytes.done()) {
        const Place here = path.back();
        // The remainder is matched against the step kinds; any value other than RecipeProperty and
        // RecipeSubElement goes back to the parent.
        switch (bytes.next() % 3) {
        case RecipeProperty: {
            const char* name = nameOf(bytes.next(), here.descriptor);
            const IMetaDescriptor* member = here.descriptor ? here.descriptor->findSubDescriptor(name) : nullptr;
            // The bytes are read in a fixed order: the name byte, then the category byte, then the
            // value's bytes. This is the same order RecipeWriter writes them.
            here.element->setProperty(name, valueOfCategory(categoryOf(bytes.next(), member), bytes));
            break;
        }
        case RecipeSubElement: {
            const char* name = nameOf(bytes.next(), here.descriptor);
            path.push_back({here.element->addSubElement(name),
                            here.descriptor ? here.descriptor->findSubDescriptor(name) : nullptr});
            break;
        }
        default:
            // The root is never popped, so the path is never empty and here always names an
            // element.
            if (path.size() > 1) {
                path.pop_back();
            }
        }
    }
    return root;
}

} // namespace TestSupport
