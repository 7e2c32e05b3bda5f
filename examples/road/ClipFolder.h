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

// Throws a Result for a missing or unreadable file.
Clip readClip(const std::filesystem::path& folder);

} // namespace Road
