#include "QuorImageSdk/Plugin/detail/HalfLoadedObjects.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace QuorImageSdk::Plugin {

namespace {

// The noted path is written once, by the thread that moves the state from None to Writing.
enum NoteState : int { None, Writing, Noted };

std::atomic<int> g_state{None};
// A path the loader could open is shorter than PATH_MAX.
char g_path[PATH_MAX];

// Whether the loader holds an object under path, without loading one. An object it holds is found
// by its name alone, without allocating.
bool loaderHolds(const char* path) noexcept
{
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    dlclose(handle);
    return true;
}

// Whether an object the loader holds is the file of identity: each object's name is examined, which
// allocates nothing (where asking the loader under another name may).
bool loaderHoldsFile(const FileIdentity& identity) noexcept
{
    FileIdentity wanted = identity;
    const auto isWanted = [](dl_phdr_info* object, size_t, void* data) -> int {
        struct stat status {};
        return object->dlpi_name && object->dlpi_name[0] != '\0' && stat(object->dlpi_name, &status) == 0 &&
                       FileIdentity{status.st_dev, status.st_ino} == *static_cast<FileIdentity*>(data)
                   ? 1
                   : 0;
    };
    return dl_iterate_phdr(isWanted, &wanted) != 0;
}

} // namespace

bool loaderHoldsModule(const char* path, const std::optional<FileIdentity>& identity) noexcept
{
    return loaderHolds(path) || (identity && loaderHoldsFile(*identity));
}

void noteModuleLeftByFailedLoad(const char* path, bool heldBefore) noexcept
{
    if (heldBefore || g_state.load(std::memory_order_acquire) != None || !loaderHolds(path)) {
        return;
    }
    int expected = None;
    if (!g_state.compare_exchange_strong(expected, Writing, std::memory_order_acq_rel)) {
        return;
    }
    const size_t length = std::min(std::strlen(path), sizeof g_path - 1);
    std::memcpy(g_path, path, length);
    g_path[length] = '\0';
    g_state.store(Noted, std::memory_order_release);
}

const char* halfLoadedModule() noexcept
{
    return g_state.load(std::memory_order_acquire) == Noted ? g_path : nullptr;
}

} // namespace QuorImageSdk::Plugin
