// A clip folder written by make_synthetic_clip: the picture track descriptor, the frame's
// capture set, the user-marked pixels and the packed RAW frame.
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Road {

struct Clip {
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> descriptor;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> frame;
    QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> pixelMask;
    std::vector<uint8_t> raw;
};

// Throws a Result that names the file for a missing, unreadable or malformed file, and for a RAW
// frame whose size is not the descriptor's "storedHeight" rows of the frame's "pitch" bytes.
Clip readClip(const std::filesystem::path& folder);

// The bytes of a file. Throws a Result that names the file and says why it cannot be read (no such
// file, a folder, too large to hold in memory).
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);

} // namespace Road
