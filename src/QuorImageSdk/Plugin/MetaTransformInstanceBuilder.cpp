/*
 * Dispatches the transform-instance builder's operations by transform and processing platform.
 * Each call finds the transform's entry in m_entries by linear search, then the platform's entry
 * within it, and forwards to that platform's own builder. Queries on an unknown transform or
 * platform give false, 0 or a default-constructed identifier, but createInstance throws instead.
 */
#include "QuorImageSdk/Plugin/detail/MetaTransformInstanceBuilder.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace QuorImageSdk::Plugin {

namespace {

const Types::UUID& zeroId()
{
    // This is a function-local static, so the reference that getPlatformId returns for a missing
    // entry stays valid for the whole process.
    static const Types::UUID zero;
    return zero;
}

// This is shared by both find overloads: Entries deduces const-ness, so the pointer is const
// exactly when the container is.
template <typename Entries>
auto findTransform(Entries& entries, const Types::UUID& transformId) noexcept
{
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const TransformEntry& entry) { return entry.transformId == transformId; });
    // It returns null rather than end() so callers can test it as a pointer, and the first match
    // wins when two entries share an identifier.
    return found == entries.end() ? nullptr : &*found;
}

template <typename Platforms>
auto findPlatformIn(Platforms& platforms, const Types::UUID& platformId) noexcept
{
    auto found = std::find_if(platforms.begin(), platforms.end(),
                              [&](const PlatformBuilderEntry& entry) { return entry.platformId == platformId; });
    return found == platforms.end() ? nullptr : &*found;
}

} // namespace

PlatformBuilderEntry* TransformEntry::findPlatform(const Types::UUID& platformId) noexcept
{
    return findPlatformIn(platforms, platformId);
}

const PlatformBuilderEntry* TransformEntry::findPlatform(const Types::UUID& platformId) const noexcept
{
    return findPlatformIn(platforms, platformId);
}

void MetaTransformInstanceBuilder::destroy()
{
    delete this;
}

SharedPtr<Transform::ITransformInstance> MetaTransformInstanceBuilder::createInstance(
    const Types::UUID& transformId, const Types::UUID& platformId, SharedPtr<Metadata::IMetaElement> inputMetadata,
    SharedPtr<Metadata::IMetaElement> parameters, uint64_t streamLength, bool streaming, uint64_t hash)
{
    const TransformEntry* transform = find(transformId);
    if (!transform) {
        std::ostringstream message;
        message << "Transform '" << transformId << "' not registered.";
        // The error is thrown as a Result because the return type carries only the instance
        // pointer.
        throw Result(ResultCodeInvalidArgument, message.str().c_str());
    }
    const PlatformBuilderEntry* platform = transform->findPlatform(platformId);
    if (!platform) {
        std::ostringstream message;
        message << "Transform '" << transformId << "' does not support processing platform '" << platformId << "'.";
        throw Result(ResultCodeInvalidArgument, message.str().c_str());
    }
    // The shared pointers were taken by value and are not used again here, so they are moved on.
    return platform->builder->createInstance(transformId, platformId, std::move(inputMetadata), std::move(parameters),
                                             streamLength, streaming, hash);
}

bool MetaTransformInstanceBuilder::supportsPlatform(const Types::UUID& transformId, const Types::UUID& platformId) const
{
    const TransformEntry* transform = find(transformId);
    return transform && transform->findPlatform(platformId);
}

uint64_t MetaTransformInstanceBuilder::getPlatformCount(const Types::UUID& transformId) const
{
    const TransformEntry* transform = find(transformId);
    return transform ? transform->platforms.size() : 0;
}

const Types::UUID& MetaTransformInstanceBuilder::getPlatformId(const Types::UUID& transformId, uint64_t index) const
{
    const TransformEntry* transform = find(transformId);
    // An index at or past the count, such as 2 for a transform with two platforms, gives the
    // default identifier rather than throwing.
    if (!transform || index >= transform->platforms.size()) {
        return zeroId();
    }
    return transform->platforms[index].platformId;
}

TransformEntry* MetaTransformInstanceBuilder::find(const Types::UUID& transformId) noexcept
{
    return findTransform(m_entries, transformId);
}

const TransformEntry* MetaTransformInstanceBuilder::find(const Types::UUID& transformId) const noexcept
{
    return findTransform(m_entries, transformId);
}

} // namespace QuorImageSdk::Plugin
