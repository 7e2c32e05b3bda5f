#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"

#include "QuorImageSdk/Metadata/Reflect/detail/SchemaRegistry.h"
#include "QuorImageSdk/Metadata/Schemas/detail/BuiltInSchemaTexts.h"

namespace QuorImageSdk::Metadata::Reflect {

namespace {

// Made on first use and destroyed at process end; it reads the texts on its first lookup, so
// a host that never asks for a descriptor never pays for them.
const SchemaRegistry& builtInRegistry()
{
    static const SchemaRegistry registry(
        std::vector<SchemaText>(Schemas::builtInSchemaTexts().begin(), Schemas::builtInSchemaTexts().end()));
    return registry;
}

} // namespace

bool findMetaDescriptor(const char* tag, const IMetaDescriptor*& descriptor, std::string_view& targetNamespace)
{
    return builtInRegistry().findMetaDescriptor(tag, descriptor, targetNamespace);
}

const IMetaDescriptor* findMetaDescriptor(const char* tag)
{
    const IMetaDescriptor* descriptor = nullptr;
    std::string_view targetNamespace;
    return findMetaDescriptor(tag, descriptor, targetNamespace) ? descriptor : nullptr;
}

} // namespace QuorImageSdk::Metadata::Reflect
