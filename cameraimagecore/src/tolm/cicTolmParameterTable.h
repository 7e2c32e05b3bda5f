#pragma once

#include "quor/cicPipelineParameter.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace camera_image_core {

inline constexpr size_t kTolmParameterCount = 143;

// Appends the camera-internal core's parameters to registry in registry order: the main-path
// parameters, the TFT, EVF A, EVF B, MON A and MON B branches, the master normalization and
// recording size, then the look-recording branch. Each parameter starts at its default.
void appendTolmParameters(std::vector<std::shared_ptr<PipelineParameter>>& registry);

} // namespace camera_image_core
