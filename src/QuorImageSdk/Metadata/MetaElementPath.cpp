/*
 * Resolves a path of sub-element steps below a root element against schema descriptors, and
 * follows it to the element it names. Each path holds its descriptor, the root and a list of
 * steps. The private constructor copies the parent's list and appends one step, so extending a
 * path never changes the parent. Every failure goes through fail, which throws a Result.
 * orOutOfMemory turns a shortage of memory, while building a message or a path, into the
 * out-of-memory Result.
 */
#include "QuorImageSdk/Metadata/MetaElementPath.h"

#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Types/Result.h"

#include <new>
#include <string>

namespace QuorImageSdk::Metadata {

namespace {

// Runs a step of a path: every failure is a thrown Result, a shortage of memory the out-of-memory one.
template <typename Step>
decltype(auto) orOutOfMemory(Step&& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw Result::outOfMemory();
    }
}

// Always throws. Callers wrap it in orOutOfMemory because building the message string can itself
// throw std::bad_alloc.
[[noreturn]] void fail(const std::string& message)
{
    throw Result(ResultCodeUnknownError, message.c_str());
}

const Reflect::IMetaDescriptor& descriptorOfRoot(const IMetaElement& root, const Reflect::IMetaDescriptor* given)
{
    if (given) {
        return *given;
    }
    return orOutOfMemory([&]() -> const Reflect::IMetaDescriptor& {
        const Reflect::IMetaDescriptor* found = Reflect::findMetaDescriptor(root.getTag());
        if (!found) {
            fail("Failed to find a constraint for element '" + std::string(root.getTag()) + "'.");
        }
        return *found;
    });
}

} // namespace

MetaElementPath::MetaElementPath(IMetaElement& root, const Reflect::IMetaDescriptor* descriptor)
    : m_descriptor(&descriptorOfRoot(root, descriptor))
    , m_root(&root)
{
}

MetaElementPath::MetaElementPath(const MetaElementPath& parent, const Reflect::IMetaDescriptor& descriptor, Step step)
    : m_descriptor(&descriptor)
    , m_root(parent.m_root)
    , m_path(parent.m_path)
{
    m_path.push_back(step);
}

const Reflect::IMetaDescriptor& MetaElementPath::getSubDescriptor(const char* name) const
{
    const Reflect::IMetaDescriptor* child = m_descriptor->findSubDescriptor(name);
    if (!child) {
        // A null name is shown as empty text in the message.
        orOutOfMemory(
            [&] { fail("Could not find constraint for sub element '" + std::string(name ? name : "") + "'."); });
    }
    return *child;
}

MetaElementPath MetaElementPath::getSubPath(const char* name) const
{
    const Reflect::IMetaDescriptor& descriptor = getSubDescriptor(name);
    // A name step always picks the first sub element with that tag (nth 0) when getElement follows
    // it.
    return orOutOfMemory([&] { return MetaElementPath(*this, descriptor, Step{true, name, 0}); });
}

MetaElementPath MetaElementPath::getSubPath(uint64_t index, const Reflect::IMetaDescriptor& descriptor) const
{
    return orOutOfMemory([&] { return MetaElementPath(*this, descriptor, Step{false, nullptr, index}); });
}

IMetaElement& MetaElementPath::getElement() const
{
    IMetaElement* element = m_root;
    for (const Step& step : m_path) {
        // An index step is narrowed to size_t here. A name step takes the first sub element with
        // that tag.
        element = step.isName ? element->getSubElement(step.name, 0) : element->getSubElement(size_t(step.index));
        if (!element) {
            // The message shows the whole path, not only the steps followed so far.
            orOutOfMemory([&] {
                fail("Element '" + std::string(m_root->getTag()) + "' does not contain sub element '" + formatPath() +
                     "'.");
            });
        }
    }
    return *element;
}

std::string MetaElementPath::formatPath() const
{
    return orOutOfMemory([&] { return formatSteps(); });
}

std::string MetaElementPath::formatSteps() const
{
    std::string text;
    for (const Step& step : m_path) {
        // Compares addresses to put a "/" before every step but the first, so steps "a", index 2,
        // "b" give "a/[2]/b".
        if (&step != &m_path.front()) {
            text += '/';
        }
        if (step.isName) {
            text += step.name;
        } else {
            text += '[';
            text += std::to_string(step.index);
            text += ']';
        }
    }
    return text;
}

} // namespace QuorImageSdk::Metadata
