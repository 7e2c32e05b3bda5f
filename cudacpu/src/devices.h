// The device table and the current device of each host thread.
#pragma once

#include <mutex>

#include "cudacpu/testing.h"

namespace cudacpu::detail {

inline constexpr int kMaxDevices = 64;

// Held while the device table is read or changed.
std::mutex& deviceTableMutex();
int deviceCount();
// Copy of the description of `device`; false when there is no such device.
bool deviceSpec(int device, testing::DeviceSpec& out);
int currentDevice();
void setCurrentDevice(int device);

} // namespace cudacpu::detail
