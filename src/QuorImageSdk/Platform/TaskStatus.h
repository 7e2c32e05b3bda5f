#pragma once

#include <cstdint>

namespace QuorImageSdk::Platform {

// The state of the work behind an ITaskFuture. Done, Cancelled and Failed are terminal: a wait
// returns as soon as the status is one of them.
enum class TaskStatus : int32_t {
    Queued = 0,
    Running = 1,
    Done = 2,
    Cancelled = 3,
    Failed = 4,
};

} // namespace QuorImageSdk::Platform
