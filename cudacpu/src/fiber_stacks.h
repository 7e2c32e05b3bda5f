// Stacks for the fibers that run a block's threads: mapped with a guard page below, kept in a
// per-OS-thread pool and reused.
#pragma once

#include <cstddef>
#include <vector>

namespace cudacpu::detail {

struct FiberStack {
    char* top = nullptr; // the stack grows down from here
    std::size_t size = 0;
    char* bottom() const { return top - size; }
};

class StackPool {
public:
    StackPool() = default;
    StackPool(const StackPool&) = delete;
    StackPool& operator=(const StackPool&) = delete;
    ~StackPool();

    // A stack from the pool, or a new one; throws std::bad_alloc when none can be mapped.
    FiberStack take();
    // Maps stacks until the pool holds `count`; throws std::bad_alloc when one cannot be mapped.
    void reserve(std::size_t count);
    void give(const FiberStack& stack);
    static std::size_t stackSize();

private:
    FiberStack map();

    std::vector<FiberStack> m_free;
    std::size_t m_created = 0;
};

} // namespace cudacpu::detail
