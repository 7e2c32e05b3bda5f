#include "QuorImageSdk/Metadata/MetaElement.h"

#include <string>

namespace QuorImageSdk::Metadata {

Result mergeMetaElements(IMetaElement& target, const IMetaElement& source)
{
    const char* name = nullptr;
    SharedPtr<IPropertyValue> value;
    for (size_t i = 0; source.getPropertyAt(i, name, value); ++i) {
        target.setProperty(name, value);
    }

    for (size_t i = 0; i < source.getSubElementCount(); ++i) {
        const IMetaElement* sourceSub = source.getSubElement(i);
        if (!sourceSub) {
            const std::string message = "Source element '" + std::string(source.getTag()) +
                                        "' returned 'null' sub element for index '" + std::to_string(i) + "'.";
            return Result(ResultCodeInvalidState, message.c_str());
        }
        const char* tag = sourceSub->getTag();
        if (source.getSubElementCount(tag) != 1) {
            const std::string message = "Cannot merge meta elements as the source one contains more than one '" +
                                        std::string(tag) + "' sub element.";
            return Result(ResultCodeInvalidFormat, message.c_str());
        }
        if (target.getSubElementCount(tag) > 1) {
            const std::string message = "Cannot merge meta elements as the target one contains more than one '" +
                                        std::string(tag) + "' sub element.";
            return Result(ResultCodeInvalidFormat, message.c_str());
        }
        if (IMetaElement* targetSub = target.getSubElement(tag, 0)) {
            const Result merged = mergeMetaElements(*targetSub, *sourceSub);
            if (!merged.isSuccess()) {
                return merged;
            }
        } else {
            target.addSubElement(sourceSub->clone(nullptr));
        }
    }
    return Result::success();
}

} // namespace QuorImageSdk::Metadata
