/*
 * Reparses a metadata document with tinyxml2 and walks it against the built-in schema of its root
 * element, throwing a Result at the first member given twice where the schema allows one.
 * refuseRepeatedMembers finds the root's descriptor and hands the root to refuseRepeatedChildren,
 * which calls itself for each child whose member is an element. After that walk, the root's direct
 * children are checked on their own for a second hostMember. A document with no root, or whose
 * root has no built-in schema, skips the schema walk.
 */
#include "RepeatedMembers.h"

#include "DeclaredMembers.h"

#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/Result.h"

#include <tinyxml2.h>

#include <algorithm>
#include <string>

namespace Road {

namespace {

using QuorImageSdk::Metadata::Reflect::IMetaDescriptor;

// Goes through the children of `element`, whose schema is `descriptor`, and through those of each
// child that the schema gives members, as the metadata reader reads them.
void refuseRepeatedChildren(const tinyxml2::XMLElement& element, const IMetaDescriptor& descriptor,
                            const std::filesystem::path& path)
{
    // Members seen at this level only, so the same name under two different parents is not a
    // repeat. They are compared by descriptor address, so two children count as one member only
    // when declaredMember returns the same descriptor for both.
    std::vector<const IMetaDescriptor*> given;
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const IMetaDescriptor* member = declaredMember(descriptor, child->Name());
        // Children the schema does not declare are skipped, and their subtrees are not walked.
        if (!member) {
            continue;
        }
        // Members allowed several times are neither recorded nor checked here, but they are still
        // walked into below.
        if (!member->isMultiple()) {
            if (std::find(given.begin(), given.end(), member) != given.end()) {
                throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat,
                                           (path.string() + ": " + member->getName() + " is given more than once in " +
                                            element.Name() + ", whose schema allows it once.")
                                               .c_str());
            }
            given.push_back(member);
        }
        // Only element-typed members are walked deeper, each with a fresh list of its own
        // children.
        if (member->getTypeCategory() == QuorImageSdk::Metadata::PropertyTypeCategoryElement) {
            refuseRepeatedChildren(*child, *member, path);
        }
    }
}

} // namespace

void refuseRepeatedMembers(const std::vector<uint8_t>& text, const std::filesystem::path& path, const char* hostMember)
{
    // Parsed as the metadata reader parses it: entities decoded, white space kept.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Nothing below reads the parse result itself; the walk depends only on RootElement, which is
    // null-checked.
    document.Parse(reinterpret_cast<const char*>(text.data()), text.size());
    const tinyxml2::XMLElement* root = document.RootElement();
    const IMetaDescriptor* schema = root ? QuorImageSdk::Metadata::Reflect::findMetaDescriptor(root->Name()) : nullptr;
    if (schema) {
        refuseRepeatedChildren(*root, *schema, path);
    }
    // This check ignores the schema: it finds two direct children of the root with the hostMember
    // name, e.g. two <pitch> children, and it runs only when both root and hostMember are present.
    const tinyxml2::XMLElement* first = root && hostMember ? root->FirstChildElement(hostMember) : nullptr;
    if (first && first->NextSiblingElement(hostMember)) {
        throw QuorImageSdk::Result(QuorImageSdk::ResultCodeInvalidFormat,
                                   (path.string() + ": " + hostMember + " is given more than once in " + root->Name() +
                                    "; the host reads it once.")
                                       .c_str());
    }
}

} // namespace Road
