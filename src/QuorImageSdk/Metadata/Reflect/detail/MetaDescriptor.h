#pragma once

#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"
#include "QuorImageSdk/Metadata/Reflect/detail/Constraints.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {

// The schema node the XSD reader builds and the registry hands out. Children are held by value
// in declaration order and found by a 64-bit hash of their name; a name hash names the first
// child added with it. Copies are deep except for the default value and the constraint, which
// are immutable and shared.
class MetaDescriptor final : public IMetaDescriptor {
public:
    explicit MetaDescriptor(std::string_view name);
    MetaDescriptor(const MetaDescriptor& other) = default;
    MetaDescriptor(MetaDescriptor&& other) noexcept = default;
    MetaDescriptor& operator=(const MetaDescriptor& other) = default;
    MetaDescriptor& operator=(MetaDescriptor&& other) noexcept = default;
    ~MetaDescriptor() = default;

    const char* getName() const override { return m_name.c_str(); }
    bool isEnabled() const override { return m_enabled; }
    bool isOptional() const override { return m_optional; }
    bool isMultiple() const override { return m_multiple; }
    bool getChoiceGroup(size_t& group) const override;
    size_t getSubDescriptorCount() const override { return m_children.size(); }
    const IMetaDescriptor* getSubDescriptor(size_t index) const override;
    const IMetaDescriptor* findSubDescriptor(const char* name) const override;
    int getTypeCategory() const override { return m_typeCategory; }
    SharedPtr<IPropertyValue> getDefaultValue() const override { return m_defaultValue; }
    void acceptConstraintVisitor(ISimpleTypeConstraintVisitor& visitor) const override;

    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setOptional(bool optional) { m_optional = optional; }
    void setMultiple(bool multiple) { m_multiple = multiple; }
    void setChoiceGroup(std::optional<size_t> group) { m_choiceGroup = group; }
    void setTypeCategory(int category) { m_typeCategory = category; }
    void setDefaultValue(SharedPtr<IPropertyValue> value);

    // Each installs a new shared constraint object made from the given one.
    void setConstraint(const NumericRangeConstraint& constraint);
    void setConstraint(const EnumConstraint& constraint);
    void setConstraint(const LengthConstraint& constraint);
    const std::shared_ptr<const IConstraintImpl>& getConstraintImpl() const { return m_constraint; }

    // No sub descriptors and category 0.
    bool isEmpty() const { return m_children.empty() && m_typeCategory == 0; }

    // Appends child; when its name hash is already indexed it is reachable by position only.
    void addSubDescriptor(MetaDescriptor&& child);
    // Removes the child found by name; a name without a child changes nothing.
    void removeSubDescriptor(std::string_view name);
    // The child found by name; throws ResultCodeInvalidFormat when there is none.
    MetaDescriptor& getRequiredSubDescriptor(const char* name);

    // Clears enabled here and, when recursive, in every descendant.
    void disable(bool recursive);
    // disable(recursive) on the child found by name; throws ResultCodeInvalidFormat when there is none.
    void disableSubDescriptor(const char* name, bool recursive);

    // Takes other's flags, category, default and constraint (also when empty) and merges its
    // children: a child known here by name is merged recursively, any other is appended.
    void mergeFrom(const MetaDescriptor& other);

private:
    MetaDescriptor* findChild(std::string_view name);
    const MetaDescriptor* findChild(std::string_view name) const;
    [[noreturn]] void throwChildNotFound(const char* name) const;

    std::string m_name;
    bool m_enabled = true;
    bool m_optional = false;
    bool m_multiple = false;
    std::optional<uint64_t> m_choiceGroup;
    std::vector<MetaDescriptor> m_children;
    std::map<uint64_t, size_t> m_index;
    int32_t m_typeCategory = 0;
    SharedPtr<IPropertyValue> m_defaultValue;
    std::shared_ptr<const IConstraintImpl> m_constraint;
};

// The constraint of the wanted kind; throws ResultCodeUnknownError naming the descriptor and the kind when
// the descriptor has another kind or none.
template <typename IConstraint>
const IConstraint& requireConstraint(const IMetaDescriptor& descriptor);

extern template const IEnumConstraint& requireConstraint<IEnumConstraint>(const IMetaDescriptor&);
extern template const INumericRangeConstraint& requireConstraint<INumericRangeConstraint>(const IMetaDescriptor&);

// Replaces the descriptor's enumeration by one without the values equal to the text (null is
// the empty text). Values that cannot be compared with a text stay. Throws as
// requireConstraint when the descriptor has no enumeration.
void removeEnumValue(MetaDescriptor& descriptor, const char* value);

// The key that validation records for a seen item: the choice group when there is one (all
// members of a choice share it), else the hash of the name.
size_t choiceKey(const IMetaDescriptor& descriptor);

} // namespace QuorImageSdk::Metadata::Reflect
