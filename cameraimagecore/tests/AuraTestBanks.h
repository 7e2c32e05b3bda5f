#pragma once

#include "datasets/cicFilterbankDatabase.h"

#include <string>

namespace TestSupport {

// A database bank holding a built-in bank of the linear calculator (sensor 2 or 3, its taps).
camera_image_core::FilterbankData builtInBank(const std::string& id, uint32_t sensor, uint32_t taps);

// A database with a default 9-tap bank for each of the four (effect, channel) pairs, as the
// default filter-bank dataset provides them, plus a second smooth-luma bank "SECOND".
camera_image_core::FilterbankDatabase defaultDatabase();

} // namespace TestSupport
