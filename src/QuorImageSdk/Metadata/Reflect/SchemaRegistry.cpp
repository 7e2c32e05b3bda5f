/*
 * Holds the raw schema texts and parses them into XsdSchema objects only when first needed.
 * Double-checked locking makes concurrent first callers build the list once. Lookups walk the
 * schemas in text order and report the first one that declares the tag, together with its target
 * namespace.
 */
#include "QuorImageSdk/Metadata/Reflect/detail/SchemaRegistry.h"

#include "QuorImageSdk/Logging.h"
#include "QuorImageSdk/Types/Result.h"

namespace QuorImageSdk::Metadata::Reflect {

SchemaRegistry::SchemaRegistry(std::vector<SchemaText> texts)
    : m_texts(std::move(texts))
{
}

SchemaRegistry::~SchemaRegistry() = default;

const SchemaRegistry::SchemaList& SchemaRegistry::schemas() const
{
    // Fast path: the acquire load pairs with the release store below, so a non-null pointer comes
    // with a fully built list.
    if (const SchemaList* built = m_schemas.load(std::memory_order_acquire)) {
        return *built;
    }
    std::lock_guard lock(m_buildMutex);
    // Re-checks under the mutex because another thread may have finished the build while this one
    // waited; the mutex already orders this load, so relaxed suffices.
    if (const SchemaList* built = m_schemas.load(std::memory_order_relaxed)) {
        return *built;
    }
    // A text that fails to read throws out of here and takes the partial list with it.
    auto list = std::make_unique<SchemaList>();
    list->reserve(m_texts.size());
    for (const SchemaText& text : m_texts) {
        list->push_back(std::make_unique<XsdSchema>(text.text, text.length));
    }
    // m_built owns the list and m_schemas only publishes it, so the pointer is stored last.
    m_built = std::move(list);
    m_schemas.store(m_built.get(), std::memory_order_release);
    return *m_built;
}

bool SchemaRegistry::findMetaDescriptor(const char* tag, const IMetaDescriptor*& descriptor,
                                        std::string_view& targetNamespace) const
{
    // Errors from the lazy build or a lookup are logged and turned into false. Because nothing was
    // stored after a failed build, the next call tries the build again.
    try {
        for (const auto& schema : schemas()) {
            if (const MetaDescriptor* found = schema->findElementDescriptor(tag)) {
                descriptor = found;
                targetNamespace = schema->getTargetNamespace();
                return true;
            }
        }
    } catch (const Result& failure) {
        logLine(LogSite(LogLevel::Error), "findMetaDescriptor error: ", failure.getMessage());
    }
    return false;
}

} // namespace QuorImageSdk::Metadata::Reflect
