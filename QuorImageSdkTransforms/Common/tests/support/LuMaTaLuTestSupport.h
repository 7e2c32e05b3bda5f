#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <optional>
#include <string>

// Debayered clips, parameters and frames of the LuMaTaLu transform.

namespace TestSupport {

struct DebayeredClip {
    std::string model = "ImageProcessingGen2"; // or "ImageProcessingGen3"
    std::string dataSet = "P3M2";              // Gen3 clips: "P4M1-MXND"
    std::string pixelFormat = "rgb/float/interleaved";
    std::string primaries = "RUGA3";
    std::string whitePoint = "D65";
    std::string transferCurve = "Telu3";
    uint32_t width = 67;
    uint32_t height = 5;
    std::optional<uint32_t> maxSampleValue = 65503;
    std::optional<uint32_t> exposureIndex;
};

// A Gen3 clip in RUGA4/D65/Telu4.
DebayeredClip gen3DebayeredClip();

// The clip as a picture track descriptor with a "colorSpace" element.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> debayeredDescriptor(const DebayeredClip& clip);

// An empty "LuMaTaLuParameters" element.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> luMaTaLuParameters();

// A frame capture set with ND filter 0 and the given exposure index, colour temperature and tint.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>
debayeredFrame(uint32_t exposureIndex = 800, uint32_t temperature = 5600, const std::string& tint = "0");

} // namespace TestSupport
