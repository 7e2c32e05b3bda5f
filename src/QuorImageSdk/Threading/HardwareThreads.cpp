/*
 * Gives the standard library's hardware thread count, read once on first call; 0 when unknown.
 */
#include "QuorImageSdk/Threading/detail/HardwareThreads.h"

#include <thread>

namespace QuorImageSdk::Threading {

uint32_t hardwareThreadCount() noexcept
{
    static const uint32_t count = std::thread::hardware_concurrency();
    return count;
}

} // namespace QuorImageSdk::Threading
