#pragma once

#include "colorSpace/cicSrcColorSpaceInfo.h"

namespace camera_image_core {

// A colour space that can also be encoded into: adds the encoding function.
class ColorSpaceInfo : public SrcColorSpaceInfo {
public:
    using SrcColorSpaceInfo::SrcColorSpaceInfo;

    // Linear light to the space's signal; exact selects the exact curve where an approximation
    // exists.
    virtual const LutFunc* getEncodingFunction(int channel, bool exact) const = 0;
};

} // namespace camera_image_core
