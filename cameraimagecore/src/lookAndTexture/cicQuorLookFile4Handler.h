#pragma once

#include "lookAndTexture/cicQuor3LookCore.h"
#include "lookAndTexture/cicQuorLookFile4.h"

#include <cstddef>
#include <cstdint>

namespace camera_image_core {

// Reads and writes third-generation look files ("VKX4", legacy "VKX3"). Every failure is a CicSignal.
namespace QuorLookFile4Handler {

// Reads a look file into lookFile and applies it to the core. A failure resets the model; what was
// applied to the core before it stays.
void read(const uint8_t* data, size_t size, Quor3LookCore& core, QuorLookFile4& lookFile);
// Writes the core's look into buffer (at least kLookFileBufferSize bytes, all zeroed first) and sets size.
void write(Quor3LookCore& core, QuorLookFile4& lookFile, uint8_t* buffer, size_t& size, bool allGroups);
// Whether a parameter is written as a look item: group 1 (any group but 0 with allGroups); the
// video-adjustment parameters only with multicam or allGroups.
bool isStoredLookParameter(const PipelineParameter& parameter, bool multicam, bool allGroups);

} // namespace QuorLookFile4Handler

} // namespace camera_image_core
