#include "QuorImageSdk/Plugin/detail/HalfLoadedObjects.h"

#include <link.h>

#include <atomic>

namespace QuorImageSdk::Plugin {

namespace {

std::atomic<const char*> g_halfLoaded{nullptr};

// Walks the loaded objects in load order and keeps the name of the one at `wanted`.
struct ObjectWalk {
    size_t count = 0;
    size_t wanted = 0;
    const char* name = nullptr;
};

int visitObject(dl_phdr_info* info, size_t, void* data) noexcept
{
    auto* walk = static_cast<ObjectWalk*>(data);
    if (walk->count++ == walk->wanted) {
        walk->name = info->dlpi_name;
    }
    return 0;
}

} // namespace

size_t loadedObjectCount() noexcept
{
    ObjectWalk walk;
    walk.wanted = static_cast<size_t>(-1);
    dl_iterate_phdr(visitObject, &walk);
    return walk.count;
}

void noteObjectsLeftByFailedLoad(size_t countBefore) noexcept
{
    ObjectWalk walk;
    walk.wanted = countBefore;
    dl_iterate_phdr(visitObject, &walk);
    if (walk.count <= countBefore || g_halfLoaded.load() != nullptr) {
        return;
    }
    // The loader keeps an object's name for as long as the object, here the rest of the process.
    g_halfLoaded.store(walk.name && *walk.name ? walk.name : "an unnamed object");
}

const char* halfLoadedObject() noexcept
{
    return g_halfLoaded.load();
}

} // namespace QuorImageSdk::Plugin
