// Fuzz input: a schema text. The reader either throws its Result or makes a schema, whose
// global elements are then looked up by index and by name and whose descriptor trees are
// walked through the whole descriptor interface.
#include <cstddef>
#include <cstdint>

#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"
#include "QuorImageSdk/Types/Result.h"

namespace {

using namespace QuorImageSdk;
using namespace QuorImageSdk::Metadata;
using namespace QuorImageSdk::Metadata::Reflect;

void walk(const IMetaDescriptor& descriptor)
{
    size_t group = 0;
    descriptor.getChoiceGroup(group);
    if (const SharedPtr<IPropertyValue> value = descriptor.getDefaultValue()) {
        propertyValueToString(*value, true);
    }
    for (size_t i = 0; i < descriptor.getSubDescriptorCount(); ++i) {
        const IMetaDescriptor* sub = descriptor.getSubDescriptor(i);
        if (!sub || !descriptor.findSubDescriptor(sub->getName()))
            __builtin_trap();
        walk(*sub);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const XsdSchema schema(reinterpret_cast<const char*>(data), size);
        schema.getTargetNamespace();
        for (size_t i = 0; i < schema.getElementCount(); ++i) {
            const MetaDescriptor& element = schema.getElementDescriptor(i);
            if (schema.findElementDescriptor(element.getName()) != &element)
                __builtin_trap();
            walk(element);
        }
    } catch (const Result&) {
    }
    return 0;
}
