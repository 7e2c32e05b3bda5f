#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/detail/PropertyLookupCount.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace QuorImageSdk::Metadata {

namespace {

// Runs a change of an element: a shortage of memory is thrown as the out-of-memory Result, the
// element's interface's one exception, with the element as it was.
template <typename Change>
decltype(auto) changeOrOutOfMemory(Change&& change)
{
    try {
        return change();
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
}

bool textEquals(std::string_view stored, const char* text)
{
    return text && stored == std::string_view(text);
}

// Whether candidate is root or lies anywhere below it. Shared sub elements are walked once.
bool treeContains(const IMetaElement& root, const IMetaElement* candidate)
{
    std::vector<const IMetaElement*> pending{&root};
    std::unordered_set<const IMetaElement*> seen{&root};
    while (!pending.empty()) {
        const IMetaElement* element = pending.back();
        pending.pop_back();
        if (element == candidate) {
            return true;
        }
        for (size_t i = 0; i < element->getSubElementCount(); ++i) {
            const IMetaElement* sub = element->getSubElement(i);
            if (sub && seen.insert(sub).second) {
                pending.push_back(sub);
            }
        }
    }
    return false;
}

class MetaElement final : public IMetaElement {
public:
    explicit MetaElement(const char* tag)
        : m_tag(tag)
    {
    }

    // Sub elements go first, in list order, then the property values, then names and tag.
    ~MetaElement()
    {
        releaseSubElements();
        for (Property& property : m_properties) {
            property.value.reset();
        }
    }

    MetaElement(const MetaElement&) = delete;
    MetaElement& operator=(const MetaElement&) = delete;

    void destroy() override { delete this; }

    SharedPtr<IMetaElement> clone(const char* newTag) const override
    {
        return changeOrOutOfMemory([&] { return cloneTree(newTag); });
    }

    const char* getTag() const override { return m_tag.c_str(); }

    size_t getPropertyCount() const override { return m_properties.size(); }

    bool getPropertyAt(size_t index, const char*& name, SharedPtr<IPropertyValue>& value) const override
    {
        if (index >= m_properties.size()) {
            return false;
        }
        name = m_properties[index].name.c_str();
        value = m_properties[index].value;
        return true;
    }

    SharedPtr<IPropertyValue> getProperty(const char* name) const override
    {
        const size_t index = findProperty(name);
        return index < m_properties.size() ? m_properties[index].value : SharedPtr<IPropertyValue>();
    }

    void setProperty(const char* name, const SharedPtr<IPropertyValue>& value) override
    {
        changeOrOutOfMemory([&] { storeProperty(name, value); });
    }

    bool removeProperty(const char* name) override
    {
        const size_t index = findProperty(name);
        if (index >= m_properties.size()) {
            return false;
        }
        m_propertyIndex.erase(m_properties[index].name);
        m_properties.erase(m_properties.begin() + static_cast<std::ptrdiff_t>(index));
        if (m_properties.size() <= kIndexedFrom) {
            m_propertyIndex.clear();
        }
        for (auto& entry : m_propertyIndex) {
            if (entry.second > index) {
                --entry.second;
            }
        }
        return true;
    }

    size_t getSubElementCount() const override { return m_subElements.size(); }

    const IMetaElement* getSubElement(size_t index) const override
    {
        return index < m_subElements.size() ? m_subElements[index].get() : nullptr;
    }

    IMetaElement* getSubElement(size_t index) override
    {
        return index < m_subElements.size() ? m_subElements[index].get() : nullptr;
    }

    size_t getSubElementCount(const char* tag) const override
    {
        size_t count = 0;
        for (const SharedPtr<IMetaElement>& sub : m_subElements) {
            if (textEquals(sub->getTag(), tag)) {
                ++count;
            }
        }
        return count;
    }

    const IMetaElement* getSubElement(const char* tag, size_t nth) const override
    {
        const size_t index = findSubElement(tag, nth);
        return index < m_subElements.size() ? m_subElements[index].get() : nullptr;
    }

    IMetaElement* getSubElement(const char* tag, size_t nth) override
    {
        const size_t index = findSubElement(tag, nth);
        return index < m_subElements.size() ? m_subElements[index].get() : nullptr;
    }

    IMetaElement* addSubElement(const char* tag) override
    {
        return changeOrOutOfMemory([&] {
            SharedPtr<IMetaElement> sub(new MetaElement(tag));
            IMetaElement* added = sub.get();
            m_subElements.push_back(std::move(sub));
            return added;
        });
    }

    void addSubElement(SharedPtr<IMetaElement> element) override
    {
        if (!element) {
            return;
        }
        changeOrOutOfMemory([&] {
            if (treeContains(*element, this)) {
                const std::string message = "Cannot add meta element '" + std::string(element->getTag()) +
                                            "' beneath itself or beneath one of its own sub elements.";
                throw Result(ResultCodeInvalidArgument, message.c_str());
            }
            m_subElements.push_back(std::move(element));
        });
    }

    bool removeSubElement(size_t index) override
    {
        if (index >= m_subElements.size()) {
            return false;
        }
        m_subElements.erase(m_subElements.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    bool removeSubElement(const char* tag, size_t nth) override { return removeSubElement(findSubElement(tag, nth)); }

    size_t namesCompared() const { return m_namesCompared; }

private:
    // The sub elements of this class are copied with a work list instead of recursion, so that
    // a tree of any depth takes no stack in proportion to it; another implementation's sub
    // element is copied by its own clone().
    SharedPtr<IMetaElement> cloneTree(const char* newTag) const
    {
        MetaElement* copy = nullptr;
        SharedPtr<IMetaElement> handle = copyOf(*this, newTag ? newTag : m_tag.c_str(), copy);
        // Elements whose sub elements are still to be copied, with their copies.
        std::vector<std::pair<const MetaElement*, MetaElement*>> pending{{this, copy}};
        while (!pending.empty()) {
            const auto [source, target] = pending.back();
            pending.pop_back();
            target->m_subElements.reserve(source->m_subElements.size());
            for (const SharedPtr<IMetaElement>& sub : source->m_subElements) {
                const auto* own = dynamic_cast<const MetaElement*>(sub.get());
                if (!own) {
                    target->m_subElements.push_back(sub->clone(nullptr));
                    continue;
                }
                MetaElement* subCopy = nullptr;
                target->m_subElements.push_back(copyOf(*own, own->m_tag.c_str(), subCopy));
                pending.emplace_back(own, subCopy);
            }
        }
        return handle;
    }

    void storeProperty(const char* name, const SharedPtr<IPropertyValue>& value)
    {
        if (!value) {
            return;
        }
        const size_t index = findProperty(name, &m_namesCompared);
        if (index < m_properties.size()) {
            m_properties[index].value = value;
            return;
        }
        m_properties.push_back(Property{std::string(name), value});
        try {
            indexAddedProperty();
        } catch (...) {
            m_properties.pop_back();
            throw;
        }
    }

    // A new element with tag and the properties of source (sharing their values), but no sub
    // elements; copy is set to it.
    static SharedPtr<IMetaElement> copyOf(const MetaElement& source, const char* tag, MetaElement*& copy)
    {
        copy = new MetaElement(tag);
        SharedPtr<IMetaElement> handle(copy);
        copy->m_properties = source.m_properties;
        copy->m_propertyIndex = source.m_propertyIndex;
        return handle;
    }

    // Releases the sub elements in list order, each one's whole tree before the next (depth
    // first, an element's sub elements before its properties), with no stack in proportion to
    // the depth: a sub element of this class whose last handle is dropped here is taken over
    // instead of destroyed, its own sub elements are released the same way, and only then is it
    // destroyed, with an empty list. The elements taken over wait in a chain through
    // m_releasedAfter, so nothing is allocated. Another implementation's element is released
    // through its own destroy().
    void releaseSubElements() noexcept
    {
        MetaElement* releasing = this;
        std::reverse(m_subElements.begin(), m_subElements.end());
        for (;;) {
            if (releasing->m_subElements.empty()) {
                if (releasing == this) {
                    return;
                }
                MetaElement* done = std::exchange(releasing, releasing->m_releasedAfter);
                done->destroy();
                continue;
            }
            SharedPtr<IMetaElement> sub = std::move(releasing->m_subElements.back());
            releasing->m_subElements.pop_back();
            // MetaElement is final and private to this file, so the cast is a check of the
            // object's type, and only this file's elements are taken apart.
            auto* own = dynamic_cast<MetaElement*>(sub.get());
            if (!own || !sub.takeIfLast()) {
                continue;
            }
            own->m_releasedAfter = releasing;
            releasing = own;
            // Taken from the back, in list order.
            std::reverse(own->m_subElements.begin(), own->m_subElements.end());
        }
    }

    struct Property {
        std::string name;
        SharedPtr<IPropertyValue> value;
    };

    // Hashes a stored name and a caller's text alike, so that a lookup makes no string. The
    // standard library asks for the member by this name.
    struct NameHash {
        using is_transparent = void; // NOLINT(readability-identifier-naming)
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };

    // The list index of the property named name; the list size when there is none. Adds the
    // names it compared to *compared, when given (one for a lookup through the index).
    size_t findProperty(const char* name, size_t* compared = nullptr) const
    {
        if (!name) {
            return m_properties.size();
        }
        const std::string_view wanted(name);
        if (m_propertyIndex.empty()) {
            const auto found = std::find_if(m_properties.begin(), m_properties.end(),
                                            [&](const Property& property) { return property.name == wanted; });
            const auto index = static_cast<size_t>(found - m_properties.begin());
            if (compared) {
                *compared += found == m_properties.end() ? index : index + 1;
            }
            return index;
        }
        if (compared) {
            ++*compared;
        }
        const auto entry = m_propertyIndex.find(wanted);
        return entry == m_propertyIndex.end() ? m_properties.size() : entry->second;
    }

    // Enters the property just added to the list in the index, or makes the index of every
    // property once they are more than kIndexedFrom. When that fails the index is as it was.
    void indexAddedProperty()
    {
        const size_t count = m_properties.size();
        if (count <= kIndexedFrom) {
            return;
        }
        if (!m_propertyIndex.empty()) {
            m_propertyIndex.emplace(m_properties.back().name, count - 1);
            return;
        }
        try {
            for (size_t i = 0; i < count; ++i) {
                m_propertyIndex.emplace(m_properties[i].name, i);
            }
        } catch (...) {
            m_propertyIndex.clear();
            throw;
        }
    }

    // The list index of the nth sub element tagged tag; the list size when there is none.
    size_t findSubElement(const char* tag, size_t nth) const
    {
        size_t seen = 0;
        for (size_t index = 0; index < m_subElements.size(); ++index) {
            if (textEquals(m_subElements[index]->getTag(), tag)) {
                if (seen == nth) {
                    return index;
                }
                ++seen;
            }
        }
        return m_subElements.size();
    }

    std::string m_tag;
    // An element of up to this many properties finds a name by looking through them, which takes
    // less memory than an index (a metadata document holds many elements of a few properties);
    // beyond it the index keeps a lookup's time constant.
    static constexpr size_t kIndexedFrom = 8;

    // The properties in the order they were added, and, when they are more than kIndexedFrom,
    // each name's index in that list (empty otherwise).
    std::vector<Property> m_properties;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> m_propertyIndex;
    std::vector<SharedPtr<IMetaElement>> m_subElements;
    // While a release takes this element apart: the element it was taken from, whose other sub
    // elements are released once this one is destroyed.
    MetaElement* m_releasedAfter = nullptr;
    // The names compared by the lookups of setProperty, which only one thread makes at a time.
    size_t m_namesCompared = 0;
};

} // namespace

SharedPtr<IMetaElement> createMetaElement(const char* tag)
{
    return SharedPtr<IMetaElement>(new MetaElement(tag));
}

size_t propertyNamesCompared(const IMetaElement& element)
{
    const auto* own = dynamic_cast<const MetaElement*>(&element);
    return own ? own->namesCompared() : 0;
}

} // namespace QuorImageSdk::Metadata
