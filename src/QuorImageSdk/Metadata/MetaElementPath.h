#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {

// Names an element below a root by sub-element steps, each checked against the schema's
// descriptors. A small value, copied freely; it borrows the root, the descriptors (which the
// built-in schemas keep for the whole process) and the step names (static texts such as the
// vocabulary's). Every failure throws ResultCodeUnknownError; the element is never changed.
class MetaElementPath {
public:
    // A path without steps designating root. Without a descriptor, the built-in schema's
    // descriptor of root's tag is used; throws when there is none.
    explicit MetaElementPath(IMetaElement& root, const Reflect::IMetaDescriptor* descriptor = nullptr);

    // The descriptor of the designated element.
    const Reflect::IMetaDescriptor& getDescriptor() const { return *m_descriptor; }

    // The child (sub element or property) of the designated element's descriptor named name;
    // throws when the schema declares none.
    const Reflect::IMetaDescriptor& getSubDescriptor(const char* name) const;

    // This path extended by the first sub element tagged name.
    MetaElementPath getSubPath(const char* name) const;
    // This path extended by the sub element at index among all sub elements; descriptor is the
    // one getSubDescriptor gives for that sub element's tag.
    MetaElementPath getSubPath(uint64_t index, const Reflect::IMetaDescriptor& descriptor) const;

    // Follows the steps from root; throws naming the root's tag and formatPath() when a step
    // finds nothing.
    IMetaElement& getElement() const;

    // The steps joined by "/": names as they are, indexes as "[<index>]"; empty without steps.
    std::string formatPath() const;

private:
    struct Step {
        bool isName;
        const char* name;
        uint64_t index;
    };

    MetaElementPath(const MetaElementPath& parent, const Reflect::IMetaDescriptor& descriptor, Step step);
    std::string formatSteps() const;

    const Reflect::IMetaDescriptor* m_descriptor;
    IMetaElement* m_root;
    std::vector<Step> m_path;
};

} // namespace QuorImageSdk::Metadata
