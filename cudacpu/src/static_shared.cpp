#include "cudacpu/detail/static_shared.h"

#include <mutex>

namespace cudacpu::detail {
namespace {

// Constant-initialised, so that declarations may be placed while any module's static objects are
// initialised.
constinit std::mutex g_mutex;
constinit std::size_t g_bytes = 0;

} // namespace

std::size_t placeStaticShared(std::size_t size, std::size_t alignment)
{
    std::lock_guard lock(g_mutex);
    const std::size_t offset = (g_bytes + alignment - 1) / alignment * alignment;
    g_bytes = offset + size;
    return offset;
}

std::size_t staticSharedBytes()
{
    std::lock_guard lock(g_mutex);
    return g_bytes;
}

} // namespace cudacpu::detail
