#pragma once

#include "QuorImageSdk/Metadata/Reflect/IMetaDescriptor.h"
#include "QuorImageSdk/Metadata/Reflect/detail/SchemaText.h"
#include "QuorImageSdk/Metadata/Reflect/detail/XsdSchema.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace QuorImageSdk::Metadata::Reflect {

// Finds the descriptor of a global element among a fixed list of schema texts. The texts are
// read on the first lookup, all of them or none: when one fails to read, the schemas read
// before it are dropped, the lookup logs the reader's message and fails (or, when memory ran
// short, throws std::bad_alloc), and the next lookup tries again from the first text. Once built, the schemas never change and lookups take no
// lock; everything handed out points into them and lives as long as the registry.
class SchemaRegistry {
public:
    // Keeps the list; the texts themselves must outlive the registry.
    explicit SchemaRegistry(std::vector<SchemaText> texts);
    ~SchemaRegistry();
    SchemaRegistry(const SchemaRegistry&) = delete;
    SchemaRegistry& operator=(const SchemaRegistry&) = delete;

    // True when a schema defines tag as a global element: descriptor and targetNamespace are
    // then those of the first such schema in list order. Otherwise false, with both outputs
    // untouched; a null tag or a text that fails to read is logged at level 1. Never throws
    // a Result; a shortage of memory while the texts are read is thrown as std::bad_alloc.
    bool findMetaDescriptor(const char* tag, const IMetaDescriptor*& descriptor,
                            std::string_view& targetNamespace) const;

    // True once every text has been read.
    bool isBuilt() const noexcept { return m_schemas.load(std::memory_order_acquire) != nullptr; }

private:
    using SchemaList = std::vector<std::unique_ptr<XsdSchema>>;

    // Builds on first use; throws the reader's Result, leaving the registry unbuilt.
    const SchemaList& schemas() const;

    std::vector<SchemaText> m_texts;
    mutable std::mutex m_buildMutex;
    mutable std::unique_ptr<SchemaList> m_built;
    mutable std::atomic<const SchemaList*> m_schemas{nullptr};
};

} // namespace QuorImageSdk::Metadata::Reflect
