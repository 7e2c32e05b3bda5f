#pragma once

#include <cstdint>
#include <string>

namespace camera_image_core {

// The ratio as the QUORCORE messages name it: full and low in decimal, joined by "/".
inline std::string quorcoreRatioText(uint8_t ratioFull, uint8_t ratioLow)
{
    return std::to_string(ratioFull) + "/" + std::to_string(ratioLow);
}

inline constexpr const char* kQuorcoreNoDatasetMessage =
    "QUORCORE handler lacks access to the dataset! Has the dataset been loaded?";

} // namespace camera_image_core
