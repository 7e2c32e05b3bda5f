// The pixels of a clip's user pixel mask that its frame does not have. A mask marks pixels by their
// position in the stored frame (xPos, yPos); UserDeadPixel corrects those inside the display
// rectangle and leaves out the others without a word, so that a host says itself when a mask marks
// pixels beyond the frame (a mask made for another camera or size, say).
#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"

#include <cstddef>
#include <cstdint>

namespace Road {

struct MarkedOutside {
    size_t count = 0;    // the marked pixels outside the frame
    size_t marked = 0;   // all the mask marks
    uint64_t firstX = 0; // the first of those outside, in the mask's order
    uint64_t firstY = 0;
};

// The pixels of `pixelMask` (a "userPixelMask" element) at or beyond the storedWidth and storedHeight
// of `descriptor`. A pixel whose position is missing or no whole number is not counted: the
// transform refuses the mask for it.
MarkedOutside markedOutsideFrame(const QuorImageSdk::Metadata::IMetaElement& pixelMask,
                                 const QuorImageSdk::Metadata::IMetaElement& descriptor);

} // namespace Road
