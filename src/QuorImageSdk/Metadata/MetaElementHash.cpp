#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueHashVisitor.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"

#include <utility>
#include <vector>

namespace QuorImageSdk::Metadata {

namespace {

// Folds one element's tag and properties into seed.
void hashMembersInto(const IMetaElement& element, uint64_t& seed)
{
    seed = combineHash(seed, hashText(element.getTag()));
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; element.getPropertyAt(i, name, value); ++i) {
        Visitors::PropertyValueHashVisitor visitor;
        value->accept(visitor);
        seed = combineHash(seed, hashText(name));
        seed = combineHash(seed, visitor.getHash());
    }
}

} // namespace

// Depth first, an element before its sub elements, with a work list instead of recursion so
// that a tree of any depth takes no stack in proportion to it.
uint64_t computeMetaElementHash(const IMetaElement& element)
{
    uint64_t seed = 0;
    hashMembersInto(element, seed);
    // The elements whose sub elements are being folded, each with the index of the next one.
    std::vector<std::pair<const IMetaElement*, size_t>> open{{&element, 0}};
    while (!open.empty()) {
        auto& [parent, next] = open.back();
        if (next >= parent->getSubElementCount()) {
            open.pop_back();
            continue;
        }
        if (const IMetaElement* sub = parent->getSubElement(next++)) {
            hashMembersInto(*sub, seed);
            open.emplace_back(sub, 0);
        }
    }
    return seed;
}

} // namespace QuorImageSdk::Metadata
