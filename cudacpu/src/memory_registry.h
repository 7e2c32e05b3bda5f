// Every allocation the runtime hands out is tracked, so copies and fills can be checked against
// the allocation they touch and tests can count what is still live.
#pragma once

#include <cstddef>
#include <optional>

#include <cuda_runtime.h>

namespace cudacpu::detail {

enum class AllocationKind { Device, Host, Array };

struct Allocation {
    const unsigned char* base = nullptr;
    std::size_t size = 0;
    AllocationKind kind = AllocationKind::Device;
    int device = 0;
    unsigned flags = 0;
};

// Records `a`; false when the memory for the record cannot be had.
[[nodiscard]] bool trackAllocation(const Allocation& a);
// Removes the allocation starting at `base` if it has `kind`; logs the free with the current device
// while a test keeps the free log. Takes no memory.
std::optional<Allocation> untrackAllocation(const void* base, AllocationKind kind);
// The allocation holding byte `p`.
std::optional<Allocation> findAllocation(const void* p);
// Device memory (device allocations and arrays) live on `device`, in bytes.
std::size_t deviceBytesInUse(int device);

// Checks the byte range [p, p + bytes): inside a tracked allocation it must end inside it; outside
// of them it must not run into one, and `mustBeTracked` demands that it lies in one.
cudaError_t checkSpan(const void* p, std::size_t bytes, bool mustBeTracked);

// Ends the free log of the test hooks and gives its memory back.
void stopFreeLog();

} // namespace cudacpu::detail
