// The device table and the current device of each host thread.
#pragma once

#include <cstddef>
#include <mutex>

#include "cudacpu/device_functions.h"

#include "cudacpu/testing.h"

namespace cudacpu::detail {

inline constexpr int kMaxDevices = 64;

// Held while the device table is read or changed.
std::mutex& deviceTableMutex();
int deviceCount();
// Copy of the description of `device`; false when there is no such device.
bool deviceSpec(int device, testing::DeviceSpec& out);
// The widest pitch the current device reports (memPitch), which copies and pitched allocations
// are held to; 0 when there is no such device.
std::size_t currentMemPitch();
// The blocks a device's reported room holds (multiProcessorCount x maxBlocksPerMultiProcessor), at
// least 1 and at most kMaxWorkerThreads.
unsigned residentBlocksOf(const testing::DeviceSpec& spec);
// The sum of that over the device table.
unsigned residentBlocksOfAllDevices();
int currentDevice();
void setCurrentDevice(int device);

} // namespace cudacpu::detail
