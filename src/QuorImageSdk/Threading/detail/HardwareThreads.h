#pragma once

#include <cstdint>

namespace QuorImageSdk::Threading {

// std::thread::hardware_concurrency() as read once, on the first call (0 when unknown).
uint32_t hardwareThreadCount() noexcept;

} // namespace QuorImageSdk::Threading
