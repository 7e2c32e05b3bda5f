/*
 * Implements the schema tree node: each MetaDescriptor owns its children in order and keeps a
 * hash-to-position index beside them. Name lookups hash the name and resolve it through
 * detail::findChildPosition against that index. Every mutator that adds or removes children
 * (addSubDescriptor, removeSubDescriptor, mergeFrom) updates the index in the same step, so
 * positions keep matching m_children. mergeFrom overwrites scalar attributes and merges children
 * by name, recursively. The free helpers fetch a constraint of a required kind through a visitor,
 * drop a value from an enumeration, and compute a key that groups choice members.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/MetaDescriptor.h"

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/ChildNameIndex.h"
#include "QuorImageSdk/Metadata/Visitors/detail/PropertyValueCompareVisitor.h"
#include "QuorImageSdk/Metadata/detail/Hashing.h"
#include "QuorImageSdk/Types/Result.h"

#include <string>
#include <typeinfo>
#include <utility>

namespace QuorImageSdk::Metadata::Reflect {

MetaDescriptor::MetaDescriptor(std::string_view name)
    : m_name(name)
{
}

// Returns false and leaves group untouched when no choice group was set; readChoice sets the group
// to the parent's child count at the point where the choice starts.
bool MetaDescriptor::getChoiceGroup(size_t& group) const
{
    if (!m_choiceGroup) {
        return false;
    }
    group = *m_choiceGroup;
    return true;
}

const IMetaDescriptor* MetaDescriptor::getSubDescriptor(size_t index) const
{
    return index < m_children.size() ? &m_children[index] : nullptr;
}

const IMetaDescriptor* MetaDescriptor::findSubDescriptor(const char* name) const
{
    return name ? findChild(name) : nullptr;
}

// Passes the hash, the name and the children to findChildPosition; the position it returns indexes
// m_children directly.
const MetaDescriptor* MetaDescriptor::findChild(std::string_view name) const
{
    const size_t* position = detail::findChildPosition(m_index, m_children, hashText(name), name);
    return position ? &m_children[*position] : nullptr;
}

// The non-const overload reuses the const lookup; the const_cast is sound because *this is
// non-const in this overload.
MetaDescriptor* MetaDescriptor::findChild(std::string_view name)
{
    return const_cast<MetaDescriptor*>(std::as_const(*this).findChild(name));
}

// With no constraint set the visitor gets no call at all, so a visitor has to read "no call" as
// "no constraint".
void MetaDescriptor::acceptConstraintVisitor(ISimpleTypeConstraintVisitor& visitor) const
{
    if (m_constraint) {
        m_constraint->accept(visitor);
    }
}

void MetaDescriptor::setDefaultValue(SharedPtr<IPropertyValue> value)
{
    m_defaultValue = std::move(value);
}

// Each setConstraint overload replaces any earlier constraint, of any kind, with a fresh shared
// copy; mergeFrom copies only the pointer, so merged descriptors share that object.
void MetaDescriptor::setConstraint(const NumericRangeConstraint& constraint)
{
    m_constraint = std::make_shared<NumericRangeConstraint>(constraint);
}

void MetaDescriptor::setConstraint(const EnumConstraint& constraint)
{
    m_constraint = std::make_shared<EnumConstraint>(constraint);
}

void MetaDescriptor::setConstraint(const LengthConstraint& constraint)
{
    m_constraint = std::make_shared<LengthConstraint>(constraint);
}

// The hash is taken before the move because the move may empty child.m_name. The index records the
// position the child lands at, the last one: with three children, the new one gets position 3.
void MetaDescriptor::addSubDescriptor(MetaDescriptor&& child)
{
    const uint64_t hash = hashText(child.m_name);
    m_children.push_back(std::move(child));
    m_index.emplace(hash, m_children.size() - 1);
}

// An unknown name is ignored. After removal, every index entry past the removed position is
// decremented so positions still match m_children: removing position 1 of [a, b, c] turns c's
// entry from 2 into 1.
void MetaDescriptor::removeSubDescriptor(std::string_view name)
{
    const uint64_t hash = hashText(name);
    const size_t* found = detail::findChildPosition(m_index, m_children, hash, name);
    if (!found) {
        return;
    }
    const size_t position = *found;
    m_index.erase(hash);
    for (auto& entry : m_index) {
        if (entry.second > position) {
            --entry.second;
        }
    }
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(position));
}

// A null name or a missing child both throw through throwChildNotFound, so callers can use the
// returned reference without checking it.
MetaDescriptor& MetaDescriptor::getRequiredSubDescriptor(const char* name)
{
    MetaDescriptor* child = name ? findChild(name) : nullptr;
    if (!child) {
        throwChildNotFound(name);
    }
    return *child;
}

// A null name is printed as empty; the thrown Result carries ResultCodeInvalidFormat.
void MetaDescriptor::throwChildNotFound(const char* name) const
{
    const std::string message =
        "Meta sub descriptor '" + std::string(name ? name : "") + "' was not found in the parent '" + m_name + "'.";
    throw Result(ResultCodeInvalidFormat, message.c_str());
}

// Only clears the flag; a non-recursive call leaves the children's own flags enabled.
void MetaDescriptor::disable(bool recursive)
{
    m_enabled = false;
    if (recursive) {
        for (MetaDescriptor& child : m_children) {
            child.disable(true);
        }
    }
}

void MetaDescriptor::disableSubDescriptor(const char* name, bool recursive)
{
    getRequiredSubDescriptor(name).disable(recursive);
}

// Scalars, the default and the constraint are overwritten from other, not combined. Children with
// a matching name merge recursively, and the others are appended as deep copies. The name is never
// copied, so merging into a freshly named descriptor gives a copy of other under that name.
void MetaDescriptor::mergeFrom(const MetaDescriptor& other)
{
    m_choiceGroup = other.m_choiceGroup;
    m_enabled = other.m_enabled;
    m_optional = other.m_optional;
    m_multiple = other.m_multiple;
    m_typeCategory = other.m_typeCategory;
    m_defaultValue = other.m_defaultValue;
    m_constraint = other.m_constraint;
    // By position and copying before appending, so that merging a descriptor into itself
    // never reads a child that the append has moved.
    const size_t count = other.m_children.size();
    for (size_t i = 0; i < count; ++i) {
        const MetaDescriptor& child = other.m_children[i];
        if (MetaDescriptor* own = findChild(child.m_name)) {
            own->mergeFrom(child);
        } else {
            addSubDescriptor(MetaDescriptor(child));
        }
    }
}

// Pulls the constraint of kind IConstraint out through GetConstraintVisitor. When the descriptor
// has another kind or none, it throws a Result naming the tag and the implementation-defined
// typeid name. The reference belongs to the descriptor's constraint object, so a later
// setConstraint on that descriptor can end its life.
template <typename IConstraint>
const IConstraint& requireConstraint(const IMetaDescriptor& descriptor)
{
    GetConstraintVisitor<IConstraint> visitor;
    descriptor.acceptConstraintVisitor(visitor);
    if (!visitor.found) {
        const std::string message = std::string("Meta descriptor for tag '") + descriptor.getName() +
                                    "' does not have '" + typeid(IConstraint).name() + "' constraint.";
        throw Result(message.c_str());
    }
    return *visitor.found;
}

// Explicit instantiations let other translation units link against these two kinds only.
template const IEnumConstraint& requireConstraint<IEnumConstraint>(const IMetaDescriptor&);
template const INumericRangeConstraint& requireConstraint<INumericRangeConstraint>(const IMetaDescriptor&);

// Rebuilds the enumeration in order without every value that compares equal to value, so all
// duplicates go: [a, b, a] minus a gives [b]. Values that cannot be compared with it are kept. The
// function throws when there is no enum constraint. The new object replaces the shared one, so
// other descriptors that shared the old constraint keep the full list.
void removeEnumValue(MetaDescriptor& descriptor, const char* value)
{
    const IEnumConstraint& allowed = requireConstraint<IEnumConstraint>(descriptor);
    const SharedPtr<IPropertyValue> removed = makePropertyValue(value);
    std::vector<SharedPtr<IPropertyValue>> kept;
    const size_t count = allowed.getValueCount();
    for (size_t i = 0; i < count; ++i) {
        SharedPtr<IPropertyValue> candidate = allowed.getValue(i);
        Visitors::PropertyValueCompareVisitor comparison(*removed);
        candidate->accept(comparison);
        if (!comparison.isComparable() || comparison.getResult() != 0) {
            kept.push_back(std::move(candidate));
        }
    }
    descriptor.setConstraint(EnumConstraint(std::move(kept)));
}

// Members of one choice share their group number as the key; any other descriptor is keyed by the
// hash of its name.
size_t choiceKey(const IMetaDescriptor& descriptor)
{
    size_t group = 0;
    if (descriptor.getChoiceGroup(group)) {
        return group;
    }
    return hashText(descriptor.getName());
}

} // namespace QuorImageSdk::Metadata::Reflect
