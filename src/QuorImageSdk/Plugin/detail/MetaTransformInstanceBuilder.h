#pragma once

#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Transform/ITransformInstanceBuilder.h"

#include <vector>

namespace QuorImageSdk::Plugin {

// The instance builder that one module registered for a transform on one processing platform.
struct PlatformBuilderEntry {
    Types::UUID platformId;
    SharedPtr<Transform::ITransformInstanceBuilder> builder;
};

// A registered transform: the factory creator of its first registration and one builder per
// platform, in registration order. Exists only while it has a platform entry.
struct TransformEntry {
    Types::UUID transformId;
    Transform::TransformFactoryCreator creator;
    std::vector<PlatformBuilderEntry> platforms;

    // The entry of the platform, or null.
    PlatformBuilderEntry* findPlatform(const Types::UUID& platformId) noexcept;
    const PlatformBuilderEntry* findPlatform(const Types::UUID& platformId) const noexcept;
};

// The instance builder handed to every factory that the host creates: it passes each request
// on to the builder that the module of the requested processing platform registered. Only the
// Host changes its table; factories share it, so it may outlive the Host.
class MetaTransformInstanceBuilder final : public Transform::ITransformInstanceBuilder {
public:
    MetaTransformInstanceBuilder() = default;
    MetaTransformInstanceBuilder(const MetaTransformInstanceBuilder&) = delete;
    MetaTransformInstanceBuilder& operator=(const MetaTransformInstanceBuilder&) = delete;

    void destroy() override;
    // Throws ResultCodeInvalidArgument for a transform or platform without an entry; what the registered builder
    // throws passes unchanged.
    SharedPtr<Transform::ITransformInstance>
    createInstance(const Types::UUID& transformId, const Types::UUID& platformId,
                   SharedPtr<Metadata::IMetaElement> inputMetadata, SharedPtr<Metadata::IMetaElement> parameters,
                   uint64_t streamLength, bool streaming, uint64_t hash) override;
    bool supportsPlatform(const Types::UUID& transformId, const Types::UUID& platformId) const override;
    uint64_t getPlatformCount(const Types::UUID& transformId) const override;
    const Types::UUID& getPlatformId(const Types::UUID& transformId, uint64_t index) const override;

    // The table, in registration order.
    std::vector<TransformEntry>& entries() noexcept { return m_entries; }
    const std::vector<TransformEntry>& entries() const noexcept { return m_entries; }
    // The entry of the transform, or null.
    TransformEntry* find(const Types::UUID& transformId) noexcept;
    const TransformEntry* find(const Types::UUID& transformId) const noexcept;

private:
    ~MetaTransformInstanceBuilder() = default;

    std::vector<TransformEntry> m_entries;
};

} // namespace QuorImageSdk::Plugin
