/*
 * Chooses which row decoder `decodePart` runs, the portable one or the AVX2 one. The choice lives
 * in one process-wide atomic. That atomic is initialised from the CPU probe and the environment on
 * the first query, and it can be overwritten later through `selectDecoderPath`.
 */
#include "DecoderPath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "RowDecoderAvx2.h"

namespace dru {
namespace {

bool portableForcedByEnvironment()
{
    const char* value = std::getenv("HOLVA_DRU_FORCE_PORTABLE");
    // The portable path is forced by any non-empty value except exactly "0". For example, "1",
    // "00" and "false" all force it, while an empty value does not.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

DecoderPath defaultPath()
{
    return avx2PathAvailable() && !portableForcedByEnvironment() ? DecoderPath::Avx2 : DecoderPath::Portable;
}

// The environment is read once, at the first decode; selectDecoderPath replaces the choice.
std::atomic<DecoderPath>& chosenPath()
{
    // A function-local static, so the default is computed once, on the first call, with
    // thread-safe initialisation.
    static std::atomic<DecoderPath> path{defaultPath()};
    return path;
}

} // namespace

bool avx2PathAvailable()
{
#if DRU_HAS_AVX2_PATH
    // The CPU probe runs once per process, and its answer is cached.
    static const bool available = cpuRunsAvx2Decoder();
    return available;
#else
    return false;
#endif
}

DecoderPath activeDecoderPath()
{
    // Relaxed ordering is enough here because the atomic publishes only this one enum value and no
    // other data.
    return chosenPath().load(std::memory_order_relaxed);
}

bool selectDecoderPath(DecoderPath path)
{
    // A request for AVX2 is refused when it cannot run, so the stored choice is always runnable. A
    // request for `Portable` always succeeds.
    if (path == DecoderPath::Avx2 && !avx2PathAvailable())
        return false;
    chosenPath().store(path, std::memory_order_relaxed);
    return true;
}

} // namespace dru
