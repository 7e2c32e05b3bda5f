/*
 * Checks a metadata element tree against schema descriptors and returns the first broken rule as a
 * Result instead of throwing. validateMetaElement checks an element's sub elements, then its
 * properties, then that each required descriptor occurred, and stops at the first failure. Sub
 * elements are checked by calling validateMetaElement on each of them, so each element gets its
 * own occurrence set. In non-strict mode, an item whose descriptor is optional is not counted and
 * is not checked for being enabled or repeated. validateMetaElementBySchema looks up the
 * descriptor by tag and always validates strictly.
 */
#include "QuorImageSdk/Metadata/MetaElementValidation.h"

#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyCheckConstraintVisitor.h"
#include "QuorImageSdk/Metadata/detail/PropertyTypeCategoryName.h"

#include <new>
#include <string>
#include <unordered_set>

namespace QuorImageSdk::Metadata {

namespace {

using Reflect::IMetaDescriptor;

constexpr const char* kWildcardName = "__any__";

// The keys of the items seen in one element: a choice group, or the hash of a name.
using OccurrenceSet = std::unordered_set<size_t>;

Result failure(int32_t code, const std::string& message)
{
    return Result(code, message.c_str());
}

// A parent accepts unknown names only when it declares a child named kWildcardName that allows
// multiple occurrences. Such items are skipped, not validated.
bool acceptsAnything(const IMetaDescriptor& descriptor)
{
    const IMetaDescriptor* wildcard = descriptor.findSubDescriptor(kWildcardName);
    return wildcard && wildcard->isMultiple();
}

// seen is shared with validateProperties for the same element, so a sub element and a property
// from one choice group count as two occurrences of that group.
Result validateSubElements(const IMetaElement& element, const IMetaDescriptor& descriptor, bool strict,
                           OccurrenceSet& seen)
{
    const std::string tag = element.getTag();
    for (size_t i = 0; i < element.getSubElementCount(); ++i) {
        const IMetaElement& sub = *element.getSubElement(i);
        const IMetaDescriptor* d = descriptor.findSubDescriptor(sub.getTag());
        if (!d) {
            if (acceptsAnything(descriptor)) {
                continue;
            }
            return failure(ResultCodeInvalidFormat,
                           "Element '" + std::string(sub.getTag()) + "' is not allowed in the parent '" + tag + "'.");
        }
        if (strict || !d->isOptional()) {
            if (!d->isEnabled()) {
                return failure(ResultCodeInvalidFormat,
                               "Element '" + std::string(d->getName()) +
                                   "' occurred but has been explicitly disabled in the parent '" + tag + "'.");
            }
            // The insert records the first occurrence. A second one fails unless the descriptor
            // allows multiple: two sub elements tagged "a" whose descriptor allows one fail on the
            // second.
            if (!seen.insert(Reflect::choiceKey(*d)).second && !d->isMultiple()) {
                return failure(ResultCodeInvalidFormat,
                               "Element '" + std::string(d->getName()) +
                                   "' or others from its substitution group (i.e. choice) occurs more than once in the "
                                   "parent '" +
                                   tag + "'.");
            }
        }
        // Recurses even for optional sub elements in non-strict mode, with the same strictness, so
        // their own contents are still checked.
        Result result = validateMetaElement(sub, *d, strict);
        if (!result.isSuccess()) {
            return result;
        }
    }
    return Result::success();
}

Result validateProperties(const IMetaElement& element, const IMetaDescriptor& descriptor, bool strict,
                          OccurrenceSet& seen)
{
    const std::string tag = element.getTag();
    for (size_t i = 0; i < element.getPropertyCount(); ++i) {
        const char* name = nullptr;
        SharedPtr<IPropertyValue> value;
        element.getPropertyAt(i, name, value);
        const IMetaDescriptor* d = descriptor.findSubDescriptor(name);
        if (!d) {
            if (acceptsAnything(descriptor)) {
                continue;
            }
            return failure(ResultCodeInvalidFormat,
                           "Property '" + std::string(name) + "' is not allowed for parent '" + tag + "'.");
        }
        if (!strict && d->isOptional()) {
            continue;
        }
        if (!d->isEnabled()) {
            return failure(ResultCodeInvalidFormat, "Property '" + std::string(d->getName()) +
                                                        "' occurred but has been explicitly disabled in the parent '" +
                                                        tag + "'.");
        }
        if (!seen.insert(Reflect::choiceKey(*d)).second && !d->isMultiple()) {
            return failure(ResultCodeInvalidFormat,
                           "Property '" + std::string(name) +
                               "' or others from its substitution group (i.e. choice) occurs more than once in the "
                               "parent '" +
                               tag + "'.");
        }
        // The type category is compared before the constraints, so the constraint visitor only
        // runs on a value of the declared category.
        if (d->getTypeCategory() != value->getTypeCategory()) {
            return failure(ResultCodeInvalidFormat,
                           "Property '" + std::string(name) + "' has type category '" + value->getTypeName() +
                               "' which does not match required type category '" +
                               propertyTypeCategoryName(d->getTypeCategory()) + "' in the parent '" + tag + "'.");
        }
        Visitors::PropertyCheckConstraintVisitor check(*value);
        d->acceptConstraintVisitor(check);
        const Result checked = check.getResult();
        if (!checked.isSuccess()) {
            // Keeps the constraint check's own result code and appends its message after the
            // property and parent names.
            return failure(checked.getCode(), "Property '" + std::string(name) +
                                                  "' does not match its constraints in the parent '" + tag + "'. " +
                                                  checked.getMessage());
        }
    }
    return Result::success();
}

Result validateRequiredItems(const IMetaElement& element, const IMetaDescriptor& descriptor, const OccurrenceSet& seen)
{
    for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
        const IMetaDescriptor& d = *descriptor.getSubDescriptor(i);
        // Optional descriptors never count here. A required one passes when any item of its choice
        // group was recorded in seen, so one alternative of a group is enough.
        if (d.isOptional() || seen.count(Reflect::choiceKey(d)) != 0) {
            continue;
        }
        // A descriptor with children is reported as an element and one without as a property; this
        // only affects the message.
        const char* kind = d.getSubDescriptorCount() > 0 ? "element" : "property";
        return failure(ResultCodeInvalidFormat, "Required " + std::string(kind) + " '" + d.getName() +
                                                    "' was not found in the parent '" + element.getTag() + "'.");
    }
    return Result::success();
}

} // namespace

Result validateMetaElement(const IMetaElement& element, const IMetaDescriptor& descriptor, bool strict)
{
    // A shortage of memory is returned as the out-of-memory Result; the documented Result is thrown.
    try {
        // One set per call, so occurrences are counted per parent element, not across the whole
        // tree.
        OccurrenceSet seen;
        Result result = validateSubElements(element, descriptor, strict, seen);
        if (result.isSuccess()) {
            result = validateProperties(element, descriptor, strict, seen);
        }
        if (result.isSuccess()) {
            result = validateRequiredItems(element, descriptor, seen);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return Result::outOfMemory();
    }
}

Result validateMetaElementBySchema(const IMetaElement& element)
{
    try {
        const IMetaDescriptor* descriptor = Reflect::findMetaDescriptor(element.getTag());
        if (!descriptor) {
            // A tag without a built-in descriptor is reported as unsupported rather than as
            // invalid.
            return failure(ResultCodeOperationNotSupported,
                           "Meta descriptor is not defined for element '" + std::string(element.getTag()) + "'.");
        }
        return validateMetaElement(element, *descriptor, true);
    } catch (const std::bad_alloc&) {
        return Result::outOfMemory();
    }
}

} // namespace QuorImageSdk::Metadata
