/*
 * Holds the process-wide block-mode state. A flag, set by testing::setBlockMode and read by
 * fibersForced, forces blocks onto fibers. Two counters are added to by countBlocks and read by
 * blockCounts. resetBlockModes clears all three.
 */
#include "block_modes.h"

#include <atomic>

#include "cudacpu/testing.h"

namespace cudacpu::detail {
namespace {

std::atomic<bool> g_fibersForced{false};
std::atomic<std::uint64_t> g_loopBlocks{0};
std::atomic<std::uint64_t> g_fiberBlocks{0};

} // namespace

bool fibersForced()
{
    return g_fibersForced.load(std::memory_order_relaxed);
}

void countBlocks(std::uint64_t loops, std::uint64_t fibers)
{
    if (loops != 0)
        g_loopBlocks.fetch_add(loops, std::memory_order_relaxed);
    if (fibers != 0)
        g_fiberBlocks.fetch_add(fibers, std::memory_order_relaxed);
}

void resetBlockModes()
{
    g_fibersForced = false;
    g_loopBlocks = 0;
    g_fiberBlocks = 0;
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

void setBlockMode(BlockMode mode)
{
    detail::g_fibersForced = mode == BlockMode::Fibers;
}

BlockCounts blockCounts()
{
    // The two loads are separate, so a concurrent countBlocks may be seen in one count but not the
    // other.
    return BlockCounts{detail::g_loopBlocks.load(), detail::g_fiberBlocks.load()};
}

} // namespace cudacpu::testing
