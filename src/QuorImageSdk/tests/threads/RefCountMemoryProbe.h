#pragma once

#include <atomic>

namespace TestSupport {

// This test program links its own counter memory functions for SharedPtr in place of the
// library's: they count allocations and can be told to fail the next one.
struct RefCountMemoryProbe {
    static std::atomic<int> allocations;
    static std::atomic<int> frees;
    static std::atomic<bool> failNextAllocation;
};

} // namespace TestSupport
