/*
 * Counts the marks of a pixel mask whose stored-frame position lies at or beyond the descriptor's
 * stored width or height, keeping the first such mark in the mask's order.
 */
#include "MarkedPixels.h"

namespace Road {

MarkedOutside markedOutsideFrame(const QuorImageSdk::Metadata::IMetaElement& pixelMask,
                                 const QuorImageSdk::Metadata::IMetaElement& descriptor)
{
    const auto width = descriptor.getRequiredPropertyAs<uint32_t>("storedWidth");
    const auto height = descriptor.getRequiredPropertyAs<uint32_t>("storedHeight");
    MarkedOutside outside;
    outside.marked = pixelMask.getSubElementCount();
    for (size_t i = 0; i < outside.marked; ++i) {
        const QuorImageSdk::Metadata::IMetaElement& pixel = *pixelMask.getSubElement(i);
        // A position that is missing or no whole number is the transform's to refuse.
        uint64_t x = 0;
        uint64_t y = 0;
        // Outside when either coordinate reaches its bound: with a width of 1920, x = 1920 counts,
        // and x = 1919 with y in range does not.
        if (!pixel.getPropertyAs("xPos", x) || !pixel.getPropertyAs("yPos", y) || (x < width && y < height)) {
            continue;
        }
        // The post-increment compares the old count, so only the first outside mark sets firstX
        // and firstY.
        if (outside.count++ == 0) {
            outside.firstX = x;
            outside.firstY = y;
        }
    }
    return outside;
}

} // namespace Road
