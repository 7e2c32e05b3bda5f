#include "QuorImageSdk/Metadata/MetaElement.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <string>
#include <vector>

namespace QuorImageSdk::Metadata {

namespace {

void mergeProperties(IMetaElement& target, const IMetaElement& source)
{
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; source.getPropertyAt(i, name, value); ++i) {
        target.setProperty(name, value);
    }
}

// A pair of elements being merged and the index of the source's next sub element.
struct MergeLevel {
    IMetaElement* target;
    const IMetaElement* source;
    size_t next;
};

// Each pair of elements takes the source's properties, then its sub elements in order, a sub
// element's whole tree before the next: the order of a recursive merge, with a work list so
// that trees of any depth take no stack in proportion to it.
Result mergeTrees(IMetaElement& target, const IMetaElement& source)
{
    mergeProperties(target, source);
    std::vector<MergeLevel> levels{{&target, &source, 0}};
    while (!levels.empty()) {
        MergeLevel& level = levels.back();
        if (level.next >= level.source->getSubElementCount()) {
            levels.pop_back();
            continue;
        }
        const size_t i = level.next++;
        const IMetaElement* sourceSub = level.source->getSubElement(i);
        if (!sourceSub) {
            const std::string message = "Source element '" + std::string(level.source->getTag()) +
                                        "' returned 'null' sub element for index '" + std::to_string(i) + "'.";
            return Result(ResultCodeInvalidState, message.c_str());
        }
        const char* tag = sourceSub->getTag();
        if (level.source->getSubElementCount(tag) != 1) {
            const std::string message = "Cannot merge meta elements as the source one contains more than one '" +
                                        std::string(tag) + "' sub element.";
            return Result(ResultCodeInvalidFormat, message.c_str());
        }
        if (level.target->getSubElementCount(tag) > 1) {
            const std::string message = "Cannot merge meta elements as the target one contains more than one '" +
                                        std::string(tag) + "' sub element.";
            return Result(ResultCodeInvalidFormat, message.c_str());
        }
        if (IMetaElement* targetSub = level.target->getSubElement(tag, 0)) {
            mergeProperties(*targetSub, *sourceSub);
            levels.push_back({targetSub, sourceSub, 0});
        } else {
            level.target->addSubElement(sourceSub->clone(nullptr));
        }
    }
    return Result::success();
}

} // namespace

// A shortage of memory is returned as the out-of-memory Result; a merge again then completes it.
Result mergeMetaElements(IMetaElement& target, const IMetaElement& source)
{
    return guardInterfaceCall([&] { return mergeTrees(target, source); });
}

} // namespace QuorImageSdk::Metadata
