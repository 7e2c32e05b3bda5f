#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <string>

// Developed pictures as the AfaScaler takes them, and its parameter elements.

namespace TestSupport {

// Stored size and display window of a picture; the sampled area is the stored size.
struct AfaGeometry {
    int32_t storedWidth;
    int32_t storedHeight;
    int32_t displayXOffset;
    int32_t displayYOffset;
    int32_t displayWidth;
    int32_t displayHeight;
};

// The members of a developed picture: pixel format, geometry, clip start frame 17 and a
// "colorSpace" with the transfer curve (none when curve is empty), then extra.
std::string afaPictureMembers(const AfaGeometry& geometry, const std::string& pixelFormat = "rgb/float/interleaved",
                              const std::string& curve = "Telu4", const std::string& extra = "");

// A third-generation picture (P4M1-MXND with the default texture banks), a second-generation one
// (P3W with a "textureGen1") and a first-generation one (P4M1, PIRL III, with a "textureGen1").
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen3Picture(const std::string& members);
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen2Picture(const std::string& members);
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaGen1Picture(const std::string& members);

// The factory's default parameters; outputWidth and outputHeight are set when not negative.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> afaParameters(int32_t outputWidth = -1,
                                                                            int32_t outputHeight = -1);

} // namespace TestSupport
