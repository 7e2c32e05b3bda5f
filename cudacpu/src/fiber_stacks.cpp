#include "fiber_stacks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "resource_faults.h"
#include "sanitizer_fibers.h"

namespace cudacpu::detail {
namespace {
std::size_t pageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
} // namespace

std::size_t StackPool::stackSize()
{
    // Sanitizers make frames much larger.
    return kSanitizedBuild ? 1024 * 1024 : 256 * 1024;
}

StackPool::~StackPool()
{
    for (const FiberStack& s : m_free) {
        // Frames of threads that never returned leave AddressSanitizer poison on the stack; the
        // addresses may next hold another thread's stack or thread-local storage, which the
        // sanitizer does not always clear, so they go back to the system clean.
        unpoisonStack(s.bottom(), stackSize());
        ::munmap(s.bottom() - pageSize(), stackSize() + pageSize());
    }
}

FiberStack StackPool::take()
{
    if (!m_free.empty()) {
        FiberStack s = m_free.back();
        m_free.pop_back();
        unpoisonStack(s.bottom(), s.size);
        return s;
    }
    return map();
}

FiberStack StackPool::map()
{
    takeMemory(Resource::FiberStack);
    const std::size_t size = stackSize();
    void* base =
        ::mmap(nullptr, size + pageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    ::mprotect(base, pageSize(), PROT_NONE); // guard page: an overflow faults instead of corrupting
    // The hot top of each stack starts on a different cache set: stacks a power of two apart would
    // otherwise all compete for the same few sets of the first-level cache.
    const std::size_t stagger = (m_created++ % 64) * 64;
    FiberStack s;
    s.size = size - stagger;
    s.top = static_cast<char*>(base) + pageSize() + s.size;
    // The mapping may reuse the addresses of an earlier, unmapped stack whose frames left
    // AddressSanitizer poison behind.
    unpoisonStack(static_cast<char*>(base) + pageSize(), size);
    return s;
}

void StackPool::reserve(std::size_t count)
{
    if (m_free.size() >= count)
        return;
    // Room for every stack the pool hands out, so that giving one back never needs memory.
    m_free.reserve(m_created + count - m_free.size());
    while (m_free.size() < count)
        m_free.push_back(map());
}

void StackPool::give(const FiberStack& stack)
{
    m_free.push_back(stack);
}

} // namespace cudacpu::detail
