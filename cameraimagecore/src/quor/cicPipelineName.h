#pragma once

#include <cstring>

namespace camera_image_core {

// Names of parameters and nodes live in fixed buffers of this size: at most 63 characters and a
// terminating zero.
inline constexpr int kPipelineNameCapacity = 64;

// Zeroes the buffer and copies at most kPipelineNameCapacity - 1 characters of text (null: empty).
inline void copyPipelineName(char (&target)[kPipelineNameCapacity], const char* text) noexcept
{
    std::memset(target, 0, sizeof(target));
    if (text) {
        std::memcpy(target, text, strnlen(text, kPipelineNameCapacity - 1));
    }
}

} // namespace camera_image_core
