#pragma once

#include "colorSpace/cicColorSpace.h"
#include "colorSpace/cicDisplayColorSpace.h"

#include <array>
#include <memory>

namespace camera_image_core {

// The built-in display colour spaces, indexed by ColorSpace (slots 7 and 12 stay empty). Every
// image core, look-file reader and rendering function that needs them holds its own registry.
// Lookups never throw: an unknown index or name gives null or ColorSpaceNone.
class ColorSpaces {
public:
    ColorSpaces();
    ColorSpaces(const ColorSpaces&) = delete;
    ColorSpaces& operator=(const ColorSpaces&) = delete;

    // Null above 17 and for an empty slot.
    DisplayColorSpace* getColorSpace(unsigned index) const;
    const char* getColorSpaceName(unsigned index) const;
    // The first entry whose identifier equals name.
    ColorSpace findIndexByName(const char* name) const;
    DisplayColorSpace* findByName(const char* name) const;
    // The slot holding exactly this entry.
    ColorSpace indexOf(const DisplayColorSpace* entry) const;

private:
    std::array<std::unique_ptr<DisplayColorSpace>, kColorSpaceSlotCount> m_entries;
};

} // namespace camera_image_core
