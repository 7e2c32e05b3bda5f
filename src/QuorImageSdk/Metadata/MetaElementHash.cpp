#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueHashVisitor.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"

namespace QuorImageSdk::Metadata {

namespace {

// Folds one element and, after it, its sub elements into seed.
void hashElementInto(const IMetaElement& element, uint64_t& seed)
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
    for (size_t i = 0; i < element.getSubElementCount(); ++i) {
        if (const IMetaElement* sub = element.getSubElement(i)) {
            hashElementInto(*sub, seed);
        }
    }
}

} // namespace

uint64_t computeMetaElementHash(const IMetaElement& element)
{
    uint64_t seed = 0;
    hashElementInto(element, seed);
    return seed;
}

} // namespace QuorImageSdk::Metadata
