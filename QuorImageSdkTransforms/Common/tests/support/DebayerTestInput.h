#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <string>

// Picture descriptors as the debayer receives them: a clip's descriptor with the geometry and
// pixel format of the decoded 16-bit mosaic.

namespace TestSupport {

struct DebayerPicture {
    std::string pixelFormat = "bayer/grbg/ushort";
    uint32_t storedWidth = 4096;
    uint32_t storedHeight = 2160;
    uint32_t displayXOffset = 6;
    uint32_t displayYOffset = 6;
    uint32_t displayWidth = 4084;
    uint32_t displayHeight = 2148;
    uint32_t maxSampleValue = 4095;
};

// The clip read from its XML with the picture's properties; the sampled area is the stored one.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> debayerInput(const std::string& clipXml,
                                                                           const DebayerPicture& picture = {});

// A first-generation clip (P4M1 data set, PIRL III sensor).
std::string gen1Clip();

} // namespace TestSupport
