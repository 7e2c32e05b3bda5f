/*
 * Picks the order in which a block's threads run and writes that order out. The order comes from
 * CUDACPU_THREAD_ORDER, parsed once on first use, unless the test hook has stored a setting in
 * three atomics. threadOrder() returns whichever applies, and resetThreadOrder() drops the test
 * setting. orderThreads() builds each Shuffle permutation from the seed and the block index.
 */
#include "thread_order.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "cudacpu/testing.h"
#include "environment_numbers.h"

namespace cudacpu::detail {
namespace {

// CUDACPU_THREAD_ORDER: "forward", "reverse" or "shuffle:SEED" (SEED a decimal number). Unset or
// empty means forward; any other value is refused with a warning and means forward too.
ThreadOrder startupThreadOrder()
{
    const char* text = std::getenv("CUDACPU_THREAD_ORDER");
    if (text == nullptr || *text == '\0' || std::strcmp(text, "forward") == 0)
        return {};
    if (std::strcmp(text, "reverse") == 0)
        return {ThreadOrderKind::Reverse, 0};
    constexpr char kShuffle[] = "shuffle:";
    if (std::strncmp(text, kShuffle, sizeof kShuffle - 1) == 0) {
        std::uint64_t seed = 0;
        // A seed that does not read as a decimal up to UINT64_MAX falls through to the warning
        // below.
        if (readDecimal(text + sizeof kShuffle - 1, UINT64_MAX, seed))
            return {ThreadOrderKind::Shuffle, seed};
    }
    std::fprintf(stderr,
                 "cudacpu: CUDACPU_THREAD_ORDER=\"%s\" is not forward, reverse or shuffle:SEED; threads run in "
                 "index order\n",
                 text);
    return {};
}

const ThreadOrder& startOrder()
{
    // A function-local static, so the variable is read and any warning printed once, even with
    // concurrent first calls.
    static const ThreadOrder order = startupThreadOrder();
    return order;
}

// What the test hook set; read with the kind first, so a launch sees a whole setting.
std::atomic<bool> g_overridden{false};
std::atomic<ThreadOrderKind> g_kind{ThreadOrderKind::Forward};
std::atomic<std::uint64_t> g_seed{0};

// Advances `state` by a fixed step and scrambles it into one word, so a given starting state
// always yields the same sequence.
std::uint64_t splitMix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

ThreadOrder threadOrder()
{
    // The acquire pairs with the setter's final release store, so the kind and seed stored before
    // it are seen.
    if (!g_overridden.load(std::memory_order_acquire))
        return startOrder();
    return {g_kind.load(std::memory_order_relaxed), g_seed.load(std::memory_order_relaxed)};
}

void resetThreadOrder()
{
    g_overridden.store(false, std::memory_order_release);
}

void orderThreads(const ThreadOrder& order, std::uint64_t block, unsigned* threads, unsigned count)
{
    std::iota(threads, threads + count, 0u);
    switch (order.kind) {
    case ThreadOrderKind::Forward:
        break;
    case ThreadOrderKind::Reverse:
        std::reverse(threads, threads + count);
        break;
    case ThreadOrderKind::Shuffle: {
        std::uint64_t state = order.seed;
        // Mixing in the block after one draw gives each block its own permutation, and the same
        // seed and block give the same one again.
        state = splitMix(state) ^ block;
        // For a count of 4, i=4 swaps slot 3 with one of 0..3, i=3 swaps slot 2 with one of 0..2,
        // and i=2 swaps slot 1 with 0 or 1; counts 0 and 1 skip the loop.
        for (unsigned i = count; i > 1; --i) {
            const auto j = static_cast<unsigned>(splitMix(state) % i);
            std::swap(threads[i - 1], threads[j]);
        }
        break;
    }
    }
}

} // namespace cudacpu::detail

namespace cudacpu::testing {

void setThreadOrder(ThreadOrder order, std::uint64_t seed)
{
    detail::startOrder(); // the environment's setting is read, and refused, once as always
    const auto kind = order == ThreadOrder::Reverse   ? detail::ThreadOrderKind::Reverse
                      : order == ThreadOrder::Shuffle ? detail::ThreadOrderKind::Shuffle
                                                      : detail::ThreadOrderKind::Forward;
    // Clearing the flag first sends readers to the environment's order while the kind and seed
    // change; the last store publishes both together.
    detail::g_overridden.store(false, std::memory_order_release);
    detail::g_kind.store(kind, std::memory_order_relaxed);
    detail::g_seed.store(seed, std::memory_order_relaxed);
    detail::g_overridden.store(true, std::memory_order_release);
}

} // namespace cudacpu::testing
